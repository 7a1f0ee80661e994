#include "hosts/linux/sdl_audio.h"

#include <dlfcn.h>

#include "hosts/linux/shared_library.h"

namespace {

// SDL2's runtime name (its soname), and Debian's package of it.
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";
constexpr const char* SDL_PACKAGE = "libsdl2-2.0-0";

bool bind_calls(const SharedLibrary& library, SdlAudio& found, std::string& reason) {
  return library.bind("SDL_GetError", found.GetError, reason) &&
         library.bind("SDL_SetHintWithPriority", found.SetHintWithPriority, reason) &&
         library.bind("SDL_InitSubSystem", found.InitSubSystem, reason) &&
         library.bind("SDL_QuitSubSystem", found.QuitSubSystem, reason) &&
         library.bind("SDL_OpenAudioDevice", found.OpenAudioDevice, reason) &&
         library.bind("SDL_CloseAudioDevice", found.CloseAudioDevice, reason) &&
         library.bind("SDL_PauseAudioDevice", found.PauseAudioDevice, reason) &&
         library.bind("SDL_GetAudioDeviceStatus", found.GetAudioDeviceStatus, reason) &&
         library.bind("SDL_QueueAudio", found.QueueAudio, reason) &&
         library.bind("SDL_GetQueuedAudioSize", found.GetQueuedAudioSize, reason) &&
         library.bind("SDL_ClearQueuedAudio", found.ClearQueuedAudio, reason) &&
         library.bind("SDL_GetNumAudioDevices", found.GetNumAudioDevices, reason) &&
         library.bind("SDL_GetAudioDeviceName", found.GetAudioDeviceName, reason) &&
         library.bind("SDL_LogSetOutputFunction", found.LogSetOutputFunction, reason);
}

bool bind_all(const SharedLibrary& library, SdlAudio& found, std::string& reason) {
  const bool bound = bind_calls(library, found, reason);
  if (!bound) {
    // A library by that name that lacks SDL's calls is not SDL 2 as the
    // package installs it: the loader's own words say what it lacks.
    if (const char* why = dlerror()) reason = why;
  }
  return bound;
}

}  // namespace

const SdlAudio* sdl_audio(std::string& reason) {
  // SDL's own threads and atexit work may still run in it at exit.
  static const LoadedCalls<SdlAudio> loaded = load_calls<SdlAudio>(SDL_LIBRARY, SDL_PACKAGE, bind_all);
  if (!loaded.ok) {
    reason = loaded.reason;
    return nullptr;
  }
  return &loaded.calls;
}
