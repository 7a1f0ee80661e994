// SDL2's audio calls, loaded from the shared library when the audio device
// is first opened instead of linked into the program.
//
// Linked, SDL2 brings some 35 libraries of its own (X11, Wayland, PulseAudio,
// D-Bus, libdrm...), which the dynamic loader would find, map and relocate
// at every start, and a run to a file or to no sound needs none of them.
// Only the device output pays for them, and a machine without SDL2 still
// renders files.
#pragma once

#include <SDL.h>

#include <string>

struct SdlAudio {
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_SetHintWithPriority) SetHintWithPriority;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
  decltype(&SDL_QueueAudio) QueueAudio;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio;
  decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices;
  decltype(&SDL_GetAudioDeviceName) GetAudioDeviceName;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
};

// SDL2's calls, the library loaded on the first call and kept for the rest
// of the process. Null when it cannot be loaded or lacks one of them; reason
// then says why, in one line.
const SdlAudio* sdl_audio(std::string& reason);
