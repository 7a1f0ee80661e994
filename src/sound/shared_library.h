// A shared library opened at run time and its calls looked up by name, for
// the outputs that load their libraries only when they are used.
#pragma once

#include <dlfcn.h>

#include <string>

class SharedLibrary {
 public:
  // Opens soname with every symbol bound at once. On failure handle() is
  // null and reason says why, in one line. Never closed: the calls stay in
  // use (and the library's own threads may run) until the process ends.
  SharedLibrary(const char* soname, std::string& reason) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      reason = why ? why : std::string("cannot load ") + soname;
    }
  }
  void* handle() const { return handle_; }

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
};
