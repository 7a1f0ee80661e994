/*
 * Loads SDL2 at run time and looks up its audio calls by name into one table shared by all
 * callers. sdl_audio() fills a local table first and copies it to the static one only when every
 * lookup succeeded, so later calls return at once. A failure gives null with the cause in reason,
 * and the next call tries again.
 */
#include "sound/sdl_audio.h"

#include <dlfcn.h>

namespace {

// SDL2's runtime name (its soname), as the package installs it.
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

template <class Function>
bool bind(void* library, const char* name, Function& slot, std::string& reason) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  if (!slot) reason = std::string(SDL_LIBRARY) + " has no " + name;
  return slot != nullptr;
}

}  // namespace

const SdlAudio* sdl_audio(std::string& reason) {
  static SdlAudio calls{};
  static bool loaded = false;
  if (loaded) return &calls;
  // Never closed: SDL's own threads and atexit work may still run in it.
  void* library = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Read once and kept, since dlerror() clears the message it returns.
    const char* why = dlerror();
    reason = why ? why : std::string("cannot load ") + SDL_LIBRARY;
    return nullptr;
  }
  SdlAudio found{};
  // The chain stops at the first missing call, so reason names that one: without SDL_QueueAudio it
  // reads "libSDL2-2.0.so.0 has no SDL_QueueAudio".
  if (!bind(library, "SDL_GetError", found.GetError, reason) ||
      !bind(library, "SDL_SetHintWithPriority", found.SetHintWithPriority, reason) ||
      !bind(library, "SDL_InitSubSystem", found.InitSubSystem, reason) ||
      !bind(library, "SDL_QuitSubSystem", found.QuitSubSystem, reason) ||
      !bind(library, "SDL_OpenAudioDevice", found.OpenAudioDevice, reason) ||
      !bind(library, "SDL_CloseAudioDevice", found.CloseAudioDevice, reason) ||
      !bind(library, "SDL_PauseAudioDevice", found.PauseAudioDevice, reason) ||
      !bind(library, "SDL_GetAudioDeviceStatus", found.GetAudioDeviceStatus, reason) ||
      !bind(library, "SDL_QueueAudio", found.QueueAudio, reason) ||
      !bind(library, "SDL_GetQueuedAudioSize", found.GetQueuedAudioSize, reason) ||
      !bind(library, "SDL_ClearQueuedAudio", found.ClearQueuedAudio, reason))
    return nullptr;
  calls = found;
  loaded = true;
  return &calls;
}
