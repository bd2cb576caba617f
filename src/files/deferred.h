// What the extract action leaves to the end of the run: symbolic links,
// which are made after every other entry so that no entry is ever written
// through a link the archive made, and the permission bits and dates of
// folders with an A record, which are given after everything inside them is
// in place (a read-only folder would refuse its own files; every name made in
// a folder changes its date).
//
// The action remembers where each such entry's header lies in the program
// file, nothing else; at the end its header is read again and its data (a
// link's target) decoded again. Bound: 65,536 entries a run, 512 KiB of static
// memory. Past it a link is refused at once ("Can't make link", one error),
// and a folder keeps the date of its making and the owner's full access.
#pragma once
#include <cstdint>

#include "files/actions.h"

namespace ruvedi {

// Whether one more entry can be remembered.
bool deferred_room();
// Remembers the current entry: a link (file_may_go: a regular file stood at
// its path, which the overwrite rules let it replace), or a folder.
void defer_link(bool file_may_go);
void defer_folder();

// At the end of an extraction: makes the links, in archive order, each
// counted (kDone) when it is made, else "Can't make link PATH" and one error
// (kFailed), each outcome handed to count; then gives the folders their
// permission bits and dates, the last in the archive first (so a folder's own
// folders before it). From the first link on, no link below the destination
// is followed (platform/folder_walk.h).
void finish_deferred(const ExtractSettings& settings, void (*count)(EntryOutcome));

}  // namespace ruvedi
