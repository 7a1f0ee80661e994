// Where an output file will go: its target's path with every symbolic link
// in it followed by hand, and the folder and name that identify it whether
// or not the file exists yet.
//
// A link is followed only where the kernel's fs.protected_symlinks would
// follow it, whatever that setting is: in a folder that is sticky and that
// others may write (a shared scratch folder such as /tmp), only a link
// owned by this process's user or by the folder's owner. Anyone may plant a
// link in such a folder, and following it would let them choose which of
// this user's files a run replaces. Links anywhere else are followed.
#pragma once

#include <sys/types.h>

#include <string>

struct OutputPath {
  std::string path;    // the target with no link left in it
  std::string folder;  // path's folder: ".", "/" or a path
  std::string leaf;    // path's last component: the name the file takes there
};

// Resolves target. false, with reason set to a text for "cannot write
// TARGET: REASON", when a link may not be followed, when the target is a
// link to nothing (writing would replace the link by a file of its own),
// or when links nest too deep (ELOOP). A component that cannot be looked
// at (missing, not a folder, not searchable) ends the resolution: the rest
// stays as spelled, for the file's creation to report.
bool resolve_output_path(const std::string& target, OutputPath& out, std::string& reason);

// A file by the folder that holds it (device, inode) and its name there:
// the same for every spelling of one path, existing or not.
struct OutputIdentity {
  dev_t folder_device = 0;
  ino_t folder_inode = 0;
  std::string leaf;
  // The file's own device and inode, when it exists: two names of one file.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// false when target cannot be resolved or its folder looked at; the output
// then fails to open with its own line.
bool output_identity(const std::string& target, OutputIdentity& out);
bool same_output(const OutputIdentity& a, const OutputIdentity& b);
