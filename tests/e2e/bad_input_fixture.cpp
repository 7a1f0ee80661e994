/*
 * Makes repeatable test input and judges what a run left behind. A test takes a snapshot of its
 * folder before the run and another after it; comparing the two maps decides the result, and the
 * list of differences only words the failure.
 */
#include "bad_input_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "support/run_binary.h"

namespace fs = std::filesystem;

std::string noise(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // The top byte is used because the low bits of this generator repeat after short cycles.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

Snapshot snapshot(const std::string& root) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    // The link test comes first, since is_directory() follows links and would record a link to a
    // folder as a folder.
    s[name] = e.is_symlink()     ? "<link to " + fs::read_symlink(e.path()).string() + ">"
              : e.is_directory() ? std::string("<folder>")
                                 : read_file(e.path().string());
  }
  return s;
}

std::string differences(const Snapshot& before, const Snapshot& after) {
  std::string d;
  for (const auto& [name, bytes] : after) {
    auto it = before.find(name);
    if (it == before.end()) d += " new:" + name;
    else if (it->second != bytes) d += " changed:" + name;
  }
  // The first loop walks only after, so removed entries need this second pass.
  for (const auto& [name, bytes] : before) {
    if (!after.count(name)) d += " gone:" + name;
  }
  return d;
}

bool has_hidden_entry(const std::string& folder) {
  // Looks at the top level only; the iterator itself skips "." and "..".
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".")) return true;
  }
  return false;
}

void expect_one_error_line(const std::string& err) {
  EXPECT_TRUE(err.starts_with("error: ") || err.starts_with("Error! ")) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
  // Only notes and hints may follow the one message.
  std::size_t messages = 0;
  // "error: x\nnote: y\n" is read at 0 and 9 and stops at 17, counting one message; a blank line
  // would count as another.
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end - at);
    if (!line.starts_with("note: ") && !line.starts_with("hint: ")) ++messages;
    at = end == std::string::npos ? err.size() : end + 1;
  }
  EXPECT_EQ(messages, 1u) << err;
}
