// The trace's file (SNRL_TRACE): written as the audio file is, through a
// temporary file beside the target that takes its name only once the trace
// is complete and on the disk (temp_file.h), so that an existing trace stays
// whole until then and a failed or interrupted run leaves nothing.
#pragma once

#include <string>

#include "hosts/linux/temp_file.h"
#include "trace/record_writer.h"

class TraceFile final : public ByteStream {
 public:
  // Creates the temporary file for path; false with error set to one line,
  // "error: SNRL_TRACE=PATH: cannot create the trace file: REASON\n".
  bool create(const std::string& path, std::string& error);
  bool write(const char* data, std::size_t size) override;
  // The trace is complete: the file on the disk under its temporary name,
  // which file() then takes (TempFile's prepare_name, take_name,
  // sync_folder). false with error set ("error: SNRL_TRACE=PATH: writing
  // the trace failed: REASON\n") when a write failed before or the sync
  // fails; the file is then removed.
  bool to_disk(std::string& error);
  TempFile& file() { return temp_; }
  // Removes the file; the target stays as it was.
  void discard() { temp_.discard(); }

 private:
  std::string path_;
  TempFile temp_;
  int error_ = 0;  // errno of the first failed write
};
