/*
 * Tests paths and starts the machine.
 */
#include "hosts/common/posix_host.h"

#include <sys/stat.h>

bool PosixHost::path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Machine& PosixHost::switch_on() {
  // Set first, as run_on_host reads it when power_on throws.
  switched_on_ = true;
  return power_on();
}
