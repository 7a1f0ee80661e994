// The Linux host switching the machine on: the outputs the settings name
// are opened then, and one that cannot be is a fault with one line.
#include "hosts/linux/linux_host.h"

#include <gtest/gtest.h>

#include <string>

#include "pc98/machine_fault.h"
#include "support/settings_text.h"

namespace {

TEST(LinuxHost, AnUncreatableTraceIsAFaultOfOneLine) {
  MachineSettings settings;
  std::string error;
  ASSERT_TRUE(parse_settings(SettingsText{.audio = "none", .trace = "/nonexistent-dir/trace.txt"}, settings, error)) << error;
  LinuxHost host(settings);
  try {
    host.switch_on();
    ADD_FAILURE() << "switched on";
  } catch (const MachineFault& fault) {
    EXPECT_EQ(std::string(fault.what()),
              "error: SNRL_TRACE=/nonexistent-dir/trace.txt: cannot create the trace file: No such file or directory");
  }
  EXPECT_TRUE(host.switched_on()) << "the program's line is open";
}

}  // namespace
