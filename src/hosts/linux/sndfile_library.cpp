/*
 * Loads libsndfile on the first request and gives every later caller the same table of its calls,
 * or the same failure, without trying again.
 */
#include "hosts/linux/sndfile_library.h"

#include "hosts/linux/shared_library.h"

namespace {

// libsndfile's runtime name (its soname), and Debian's package of it.
constexpr const char* SNDFILE_LIBRARY = "libsndfile.so.1";
constexpr const char* SNDFILE_PACKAGE = "libsndfile1";

bool bind_all(const SharedLibrary& library, SndfileCalls& c, std::string& reason) {
  // The chain stops at the first call the library lacks, so reason names that one and the slots
  // after it stay null.
  return library.bind("sf_open_virtual", c.open_virtual, reason) && library.bind("sf_command", c.command, reason) &&
         library.bind("sf_write_short", c.write_short, reason) && library.bind("sf_close", c.close, reason) &&
         library.bind("sf_strerror", c.strerror, reason) && library.bind("sf_error_number", c.error_number, reason);
}

}  // namespace

const SndfileCalls* sndfile_calls(std::string* reason) {
  static const LoadedCalls<SndfileCalls> loaded = load_calls<SndfileCalls>(SNDFILE_LIBRARY, SNDFILE_PACKAGE, bind_all);
  if (!loaded.ok) {
    if (reason) *reason = loaded.reason;
    return nullptr;
  }
  return &loaded.calls;
}
