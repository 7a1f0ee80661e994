/*
 * Before main() runs, registers a gtest environment that installs a LinuxHost without audio ahead
 * of the tests and withdraws it after them.
 */
#include "support/test_host.h"

#include <gtest/gtest.h>

#include "host/linux_host.h"

namespace {

class TestHost : public testing::Environment {
 public:
  void SetUp() override {
    MachineSettings settings;
    settings.audio = MachineSettings::Audio::none;
    host_ = std::make_unique<LinuxHost>(settings);
    use_host(host_.get());
  }
  void TearDown() override {
    // Withdrawn before the reset, since use_host() was given only a raw pointer.
    use_host(nullptr);
    host_.reset();
  }

 private:
  std::unique_ptr<LinuxHost> host_;
};

// gtest owns and deletes the environment.
const testing::Environment* const installed = testing::AddGlobalTestEnvironment(new TestHost);

}  // namespace
