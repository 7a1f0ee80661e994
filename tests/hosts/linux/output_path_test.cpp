// An output's path resolved by hand: every link followed as the kernel
// would follow it, ".." taken after the links before it, and the file
// known by its folder and name whether or not it exists.
#include "hosts/linux/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class OutputPathTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.file("sub"));
    dir.write("real.wav", "x");
    fs::create_symlink("real.wav", dir.file("link.wav"));
    fs::create_symlink(dir.file("real.wav"), dir.file("abs.wav"));
    fs::create_symlink("link.wav", dir.file("chain.wav"));
    fs::create_symlink("loop.wav", dir.file("loop.wav"));
    fs::create_symlink("nothing.wav", dir.file("dangling.wav"));
    fs::create_directory_symlink("sub", dir.file("sublink"));
    fs::create_symlink("../real.wav", dir.file("sub/up.wav"));
    fs::create_directory_symlink("sub", dir.file("sub2"));
  }
  TempDir dir;
};

TEST_F(OutputPathTest, ResolvesEveryLink) {
  struct Case {
    const char* target;
    const char* path;    // null: refused with reason
    const char* reason;
  };
  const Case cases[] = {
      {"{dir}/x.wav", "{dir}/x.wav", nullptr},
      {"{dir}/./x.wav", "{dir}/x.wav", nullptr},
      {"{dir}/sub/../x.wav", "{dir}/x.wav", nullptr},
      {"{dir}//sub///x.wav", "{dir}/sub/x.wav", nullptr},
      // Past a component that is not there, the rest as spelled.
      {"{dir}/nosub/../x.wav", "{dir}/nosub/../x.wav", nullptr},
      {"{dir}/link.wav", "{dir}/real.wav", nullptr},
      {"{dir}/abs.wav", "{dir}/real.wav", nullptr},
      {"{dir}/chain.wav", "{dir}/real.wav", nullptr},
      {"{dir}/sublink/x.wav", "{dir}/sub/x.wav", nullptr},
      {"{dir}/sublink/up.wav", "{dir}/real.wav", nullptr},
      // ".." after a link is the parent of what the link names.
      {"{dir}/sub2/../x.wav", "{dir}/x.wav", nullptr},
      {"{dir}/sublink/../sub/up.wav", "{dir}/real.wav", nullptr},
      {"{dir}/loop.wav", nullptr, "Too many levels of symbolic links"},
      {"{dir}/dangling.wav", nullptr, "a symbolic link to a missing file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    OutputPath out;
    std::string reason;
    const bool ok = resolve_output_path(with_dir(c.target, dir.path()), out, reason);
    EXPECT_EQ(ok, c.path != nullptr) << reason;
    if (c.path) {
      EXPECT_EQ(out.path, with_dir(c.path, dir.path()));
      EXPECT_EQ(out.folder + "/" + out.leaf, out.path);
    } else {
      EXPECT_EQ(reason, c.reason);
    }
  }
}

TEST_F(OutputPathTest, OneFileHoweverSpelled) {
  fs::create_hard_link(dir.file("real.wav"), dir.file("hard.wav"));
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"{dir}/q.wav", "{dir}/sub/../q.wav", true},  // neither exists
      {"{dir}/q.wav", "{dir}/./q.wav", true},
      {"{dir}/sub/q.wav", "{dir}/sublink/q.wav", true},
      {"{dir}/real.wav", "{dir}/link.wav", true},
      {"{dir}/real.wav", "{dir}/hard.wav", true},  // two names of one file
      {"{dir}/q.wav", "{dir}/r.wav", false},
      {"{dir}/q.wav", "{dir}/sub/q.wav", false},
      {"{dir}/q.wav", "{dir}/Q.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    OutputIdentity a;
    OutputIdentity b;
    ASSERT_TRUE(output_identity(with_dir(c.a, dir.path()), a));
    ASSERT_TRUE(output_identity(with_dir(c.b, dir.path()), b));
    EXPECT_EQ(same_output(a, b), c.same);
  }
}

}  // namespace
