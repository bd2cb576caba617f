// DOS paths walked folder by folder, each folder reached by descriptor from
// the one before it, so that nobody can redirect the program by renaming a
// folder or putting a link in its place while it runs.
//
// DOS to host: a leading drive "X:" is dropped, '\' (or '/') separates the
// components, a path that starts with one starts at the root, any other at the
// current folder. A component that does not exist under its exact spelling is
// looked up without regard to letter case (a-z/A-Z) in its folder, taking the
// first spelling in byte order when there are several (folder_listings.h); one
// found neither way keeps its spelling (it is about to be made).
//
// Links: the components of the destination typed on the command line (see
// follow_links_within) are opened wherever links lead: they are the user's own
// choice. Any other folder on the way is opened without following a link,
// except a link that belongs to the user running the program or to root (as
// the kernel's protected-symlinks rule has it); a link planted by anyone else
// is not a folder. Once the program makes links of its own, at the end of the
// run, no such link is followed any more (stop_following_links).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace ruvedi::platform {

// The last component of the path walked last, in the folder the walk reached.
struct Leaf {
  int folder;        // the folder's descriptor
  uint32_t listing;  // the folder's ID in folder_listings.h
  // Where the name stands in that listing (kNameMissing: the listing says it
  // is not there; kNoListing: only the system can tell, by the exact spelling).
  uint32_t record;
  size_t length;  // over 255: no file system holds the name, and name is not set
  char name[256];  // NUL-terminated, spelled as found (or as given when not found)
};

// Walks the folders of dos_path (all but its last component) and looks its
// last component up. nullptr when a folder on the way is missing, is no folder
// or is a link that is not followed. The folders of the path walked before are
// kept, open: only the components after the first that differs are walked.
const Leaf* walk_to_leaf(const char* dos_path);

// Enters the last leaf walked to as a folder, which later walks start from:
// record is where its name stands (kNoListing: try the exact spelling); made:
// the program has just made it, so a link there now is never followed.
FolderCheck enter_leaf(uint32_t record, bool made);

// Makes the folder at dos_path the current one, walked as any path ("": the
// current folder stays). False when it cannot be walked to or entered.
bool enter_folder(const char* dos_path);

// Paths begin with the destination, of this many characters.
void follow_links_within(size_t length);
// From now on a link below the destination is never followed, whoever owns
// it: the links the archive makes are the user's own, and no path may lead
// through them.
void stop_following_links();

// Closes every folder and forgets every listing (for tests).
void forget_folders();

}  // namespace ruvedi::platform
