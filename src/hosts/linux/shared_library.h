// Shared libraries opened at run time and their calls looked up by name, for
// the outputs that load their libraries only when they are used: one loader
// for all of them.
#pragma once

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string>

class SharedLibrary {
 public:
  // Opens soname. On failure handle() is null and reason says why, in one
  // line. Never closed: the calls stay in use (and the library's own
  // threads may run) until the process ends.
  //
  // The libraries' calls are bound as they are first made (RTLD_LAZY), as
  // for a program's own libraries: SDL's 50 and libsndfile's 8 libraries
  // hold thousands of calls, of which a run makes a few, and binding them
  // all at once was a good part of a short run's start
  // (bench/render/README.md). The calls named here are still looked up at
  // once (bind); a library whose own dependencies lack a call it makes
  // would stop the program at that call, which no installed Debian package
  // has.
  SharedLibrary(const char* soname, std::string& reason) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      reason = why ? why : std::string("cannot load ") + soname;
      // The loader found no such file in any folder it searches: its
      // message ends with ENOENT's text, in the locale strerror uses too.
      // Asking the loader beats searching its path here, which would have
      // to copy its rules (LD_LIBRARY_PATH, the cache, RUNPATH, hardware
      // subfolders) and could disagree with it. Any other reason (no
      // memory, no descriptor left, a damaged file) is a library that is
      // there but would not load.
      missing_ = reason.ends_with(std::strerror(ENOENT));
    }
  }
  void* handle() const { return handle_; }
  // Whether the loader failed because it found no such file.
  bool missing() const { return missing_; }

  // Sets slot to the call named symbol; false, with reason "SONAME has no
  // SYMBOL", when the library lacks it.
  template <class Function>
  bool bind(const char* symbol, Function& slot, std::string& reason) const {
    slot = reinterpret_cast<Function>(dlsym(handle_, symbol));
    if (!slot) reason = std::string(soname_) + " has no " + symbol;
    return slot != nullptr;
  }

 private:
  const char* soname_;
  void* handle_;
  bool missing_ = false;
};

// A library's table of calls, loaded once: ok, or the reason it could not be.
template <class Calls>
struct LoadedCalls {
  Calls calls{};
  bool ok = false;
  std::string reason;
};

// Opens soname and fills a Calls with bind(library, calls, reason), which
// binds each call and returns false at the first one missing. A library
// that is not there gets a reason that names the Debian package that
// brings it; one that is there but fails to load, the loader's reason
// alone. Callers keep the result in a function-local static, so that
// the work and its outcome, success or failure, are had once a process.
template <class Calls, class Bind>
LoadedCalls<Calls> load_calls(const char* soname, const char* package, Bind bind) {
  LoadedCalls<Calls> loaded;
  const SharedLibrary library(soname, loaded.reason);
  if (!library.handle()) {
    if (library.missing()) loaded.reason += std::string("; the package ") + package + " brings it";
    return loaded;
  }
  loaded.ok = bind(library, loaded.calls, loaded.reason);
  return loaded;
}
