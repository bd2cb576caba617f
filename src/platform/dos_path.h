// DOS spellings inside the program, host spellings at the boundary.
// DOS to host: a leading drive "X:" is dropped, each '\' becomes '/', and a
// component that does not exist under its exact spelling is looked up without
// regard to letter case (a-z/A-Z) in its folder, taking the first spelling in
// byte order when there are several; one found neither way keeps its spelling.
#pragma once
#include <cstddef>

#include "platform/directory_cache.h"

namespace ruvedi::platform {

// Returns false when the host path would not fit in capacity. kind, when
// given, receives what the folder listings say of the last component:
// kMissing when it does not exist in an existing folder, kFolderMissing when
// a folder before it is missing or is not listed as a folder (a link: only a
// stat can tell), kUnknown when only a stat can tell.
bool to_host_path(const char* dos_path, char* host_path, size_t capacity, EntryKind* kind = nullptr);
// Host to DOS: each '/' becomes '\'.
void to_dos_spelling(char* path);

// The program made a folder: the folders of the last path resolved may have changed.
void forget_folder_memo();

}  // namespace ruvedi::platform
