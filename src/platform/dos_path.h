// DOS spellings inside the program, host spellings at the boundary.
// DOS to host: a leading drive "X:" is dropped, each '\' becomes '/', and a
// component that does not exist under its exact spelling is looked up without
// regard to letter case (a-z/A-Z) in its folder, taking the first spelling in
// byte order when there are several; one found neither way keeps its spelling.
#pragma once
#include <cstddef>

#include "platform/directory_cache.h"

namespace ruvedi::platform {

// The spelling alone, without looking anything up: drive dropped, '\' to '/'.
// Returns false when the host path would not fit in capacity.
bool to_host_spelling(const char* dos_path, char* host_path, size_t capacity);
// The same, then each component looked up. kind, when
// given, receives what the folder listings say of the last component
// (kMissing when it or a folder before it does not exist; kUnknown when only
// a stat can tell).
bool to_host_path(const char* dos_path, char* host_path, size_t capacity, EntryKind* kind = nullptr);
// Host to DOS: each '/' becomes '\'.
void to_dos_spelling(char* path);

// The folder part of a host path, as the directory cache takes it: "" for the
// current folder, "/" for the root; the leaf starts at leaf_start.
size_t host_folder_length(const char* host_path, size_t* leaf_start);

}  // namespace ruvedi::platform
