#include "support/test_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

#include "dos/host.h"
#include "hosts/common/dos_file.h"

namespace {

// Files by their DOS names, as the hosts find them, and nothing else: a
// test that reaches for the machine has linked the wrong host.
class FileOnlyHost final : public Host {
 public:
  std::FILE* open_read(const char* name, CharSet charset) override { return files_.open_read(name, charset); }
  Machine& switch_on() override { throw std::logic_error("a test of files switched the machine on"); }
  bool path_exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }

 private:
  DosFiles files_;
};

class TestHost : public testing::Environment {
 public:
  void SetUp() override { use_host(&host_); }
  void TearDown() override { use_host(nullptr); }

 private:
  FileOnlyHost host_;
};

// gtest owns and deletes the environment.
const testing::Environment* const installed = testing::AddGlobalTestEnvironment(new TestHost);

}  // namespace
