// The private folder that an archive's command may ask to be extracted into,
// run in and removed afterwards.
#pragma once
#include <cstdint>

namespace ruvedi::platform {

// The folder where such a folder is made, as a host path: TMPDIR as given,
// else /tmp (POSIX); the user's temporary folder without its last separator
// (Windows).
const char* temporary_parent();
// 16 bytes for the folder's name that differ from run to run, nullptr if the
// system gives none (see each side for how unpredictable they are).
const uint8_t* random_bytes();

// Makes the folder name (one component) with mode 0700 in the folder at the
// host path parent, failing with -EEXIST when anything stands there already
// (a name is never reused, nor a link followed), and makes it the current
// folder. Returns 1 when it was made on a file system mounted noexec, 0 when
// made elsewhere, a negative error number when not made. Only one folder is
// made in a run.
int make_private_folder(const char* parent, const char* name);

// Removes the folder made and everything in it, descriptor by descriptor: the
// folder made, held open since, and every folder in it, opened from the one
// it is in without following a link and made the user's to change first;
// links are removed, never followed. Last the folder itself, by its name in
// the folder it was made in, open too. True when the folder is gone, or none
// was made.
bool remove_private_folder();

}  // namespace ruvedi::platform
