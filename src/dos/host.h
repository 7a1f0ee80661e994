// What the program and its machine need of the system they run on.
//
// The program is written for MS-DOS on a PC-9800. Where it runs on another
// system (Linux, a web page), that system's host implements these calls and
// installs itself with use_host before the program's first instruction, as
// pc98.h declares the hardware and the machine behind it implements it.
// Nothing in the program or the machine reaches the operating system any
// other way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dos/char_set.h"

class Machine;

// A name as the notes show it: the files a DOS-style lookup found, as they
// are spelled on disk.
struct DiskName {
  // The components found, as spelled on disk, then from the first that was
  // not the rest as typed; `/` between them, as a shell takes a path.
  std::string path;
  bool found = false;  // every component was found
  // The other entries beside the last component that differ from it only
  // in letter case, in byte order.
  std::vector<std::string> case_twins;
};

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // MS-DOS's open for reading: name resolved as DOS would find it on this
  // host (dos_open_read below). Null on failure, errno set.
  virtual std::FILE* open_read(const char* name, CharSet charset) = 0;

  // name (an opened name, upper-cased) as dos_open_read resolves it on this
  // host, typed (the same bytes before upper-casing) where it finds nothing.
  // A host without folders of its own shows the name as typed.
  virtual DiskName disk_name(const char* name, std::string_view typed, CharSet charset) {
    (void)charset;
    DiskName shown;
    shown.path = typed.size() == std::string_view(name).size() ? std::string(typed) : std::string(name);
    return shown;
  }

  // The machine is switched on: called by the program's first hardware
  // operation (pc98.h), which then acts on the machine returned until the
  // run ends. A failure (an output that cannot be opened, no memory) is
  // thrown: a MachineFault (machine_fault.h) or std::bad_alloc.
  virtual Machine& switch_on() = 0;

  // Whether path, spelled as this host spells paths, names an existing file
  // or folder: a hint after an option error says how DOS would take it.
  virtual bool path_exists(const std::string& path) = 0;
};

// From now on the program and the machine use host, which must outlive
// their use.
void use_host(Host* host);
// The host installed. The program never runs without one.
Host& host();

// Opens name for reading in binary mode as MS-DOS would find it: `\` and `/`
// both separate components (never a byte inside a double-byte character),
// and a component that does not exist as spelled matches a directory entry
// that differs from it only in the case of ASCII letters; when several
// entries match, the first in byte order wins. Relative names start at the
// working directory, a leading separator at the root. A name with a drive
// ("A:...") is not found. Only a regular file is opened: a directory, a
// device or a FIFO is refused, and opening never blocks. Returns null on
// failure, errno set.
inline std::FILE* dos_open_read(const char* name, CharSet charset) { return host().open_read(name, charset); }
