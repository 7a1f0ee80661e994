/*
 * Binds libsndfile's entry points into one table on first use and keeps the outcome for the
 * process, so a failed load is remembered with its reason and not tried again.
 */
#include "sound/sndfile_library.h"

#include "sound/shared_library.h"

namespace {

// libsndfile's runtime name (its soname), as the package installs it.
constexpr const char* SNDFILE_LIBRARY = "libsndfile.so.1";

struct Loaded {
  SndfileCalls calls{};
  bool ok = false;
  std::string reason;
};

Loaded load() {
  Loaded loaded;
  const SharedLibrary library(SNDFILE_LIBRARY, loaded.reason);
  if (!library.handle()) return loaded;
  SndfileCalls& c = loaded.calls;
  // The chain stops at the first name that fails to bind, leaving the later pointers null from
  // calls{}; ok becomes true only with all six bound.
  loaded.ok = library.bind("sf_open_virtual", c.open_virtual, loaded.reason) &&
              library.bind("sf_command", c.command, loaded.reason) &&
              library.bind("sf_write_short", c.write_short, loaded.reason) &&
              library.bind("sf_close", c.close, loaded.reason) &&
              library.bind("sf_strerror", c.strerror, loaded.reason) &&
              library.bind("sf_error_number", c.error_number, loaded.reason);
  return loaded;
}

}  // namespace

const SndfileCalls* sndfile_calls(std::string* reason) {
  static const Loaded loaded = load();
  if (!loaded.ok) {
    if (reason) *reason = loaded.reason;
    return nullptr;
  }
  return &loaded.calls;
}
