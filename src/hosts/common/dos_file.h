// MS-DOS names on POSIX folders (Linux's, or the browser's in-memory file
// system): the host's side of the program's file opening (dos/host.h's
// dos_open_read), and the record of the files a run has read.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <vector>

#include "dos/char_set.h"
#include "dos/host.h"

class DosFiles {
 public:
  // Opens name for reading as dos_open_read describes it (dos/host.h):
  // `\` and `/` separate components, a component missing as spelled matches
  // an entry that differs only in ASCII letter case (the first in byte order
  // of several), a drive is not found, only a regular file opens and opening
  // never blocks. Null on failure, errno set.
  std::FILE* open_read(const char* name, CharSet charset);

  // name resolved as open_read resolves it, for a note (dos/host.h's
  // disk_name): the entries found as they are spelled, then typed (name's
  // bytes before upper-casing) from the first component not found.
  DiskName disk_name(const char* name, std::string_view typed, CharSet charset) const;

  // Whether host_path, spelled as Linux spells it, is a file that open_read
  // has opened (the same file by device and inode, under whatever name). The
  // outputs write nothing over such a file.
  bool was_read(const char* host_path) const;

  // A file by device and inode.
  struct FileIdentity {
    dev_t device;
    ino_t inode;
  };

 private:
  std::vector<FileIdentity> files_read_;
};
