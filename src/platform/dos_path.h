// DOS spellings inside the program, host spellings at the boundary. Coming
// in, a host path becomes a DOS one here; going out, a DOS path is walked
// folder by folder (folder_walk.h), which maps it onto the host's single tree.
#pragma once
#include <cstddef>

namespace ruvedi::platform {

// Host to DOS: each '/' becomes '\'.
void to_dos_spelling(char* path);
// The host path in DOS spelling into path, or its end behind "..." when it
// does not fit in capacity bytes: the program's own path as it is shown.
void display_spelling(const char* host_path, char* path, size_t capacity);

}  // namespace ruvedi::platform
