#include "sound/sndfile_library.h"

#include <dlfcn.h>

namespace {

// libsndfile's runtime name (its soname), as the package installs it.
constexpr const char* SNDFILE_LIBRARY = "libsndfile.so.1";

template <class Function>
bool bind(void* library, const char* name, Function& slot, std::string& reason) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  if (!slot) reason = std::string(SNDFILE_LIBRARY) + " has no " + name;
  return slot != nullptr;
}

struct Loaded {
  SndfileCalls calls{};
  bool ok = false;
  std::string reason;
};

Loaded load() {
  Loaded loaded;
  // Never closed: the calls are used until the process ends.
  void* library = dlopen(SNDFILE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    loaded.reason = why ? why : std::string("cannot load ") + SNDFILE_LIBRARY;
    return loaded;
  }
  SndfileCalls& c = loaded.calls;
  loaded.ok = bind(library, "sf_open_virtual", c.open_virtual, loaded.reason) &&
              bind(library, "sf_command", c.command, loaded.reason) &&
              bind(library, "sf_write_short", c.write_short, loaded.reason) &&
              bind(library, "sf_close", c.close, loaded.reason) &&
              bind(library, "sf_strerror", c.strerror, loaded.reason) &&
              bind(library, "sf_error_number", c.error_number, loaded.reason);
  return loaded;
}

}  // namespace

const SndfileCalls* sndfile_calls(std::string* reason) {
  // A function-local static: the first caller loads, any other waits.
  static const Loaded loaded = load();
  if (!loaded.ok) {
    if (reason) *reason = loaded.reason;
    return nullptr;
  }
  return &loaded.calls;
}
