// Runs a built program as a user would, for end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int status = -1;     // exit status, or -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if any
  std::string out;     // standard output
  std::string err;     // standard error
};

struct RunOptions {
  // Variables to set ("NAME", "value") on top of the test's environment;
  // every SNRL_* variable of the test's own environment is removed first so
  // that only these reach the program.
  std::vector<std::pair<std::string, std::string>> env;
  std::string cwd;          // working directory, empty for the test's own
  int timeout_seconds = 120;
};

// Runs program with argv[1..] = args, standard input from /dev/null.
RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// The snrl binary under test.
const std::string& snrl_binary();

// A fresh, empty directory under the system's temporary folder, removed with
// its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to name inside the directory and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// The whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
