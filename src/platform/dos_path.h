// DOS spellings inside the program, host spellings at the boundary.
// DOS to host: a leading drive "X:" is dropped, each '\' becomes '/', and a
// component that does not exist under its exact spelling is looked up without
// regard to letter case (a-z/A-Z) in its directory; one found neither way
// keeps its spelling.
#pragma once
#include <cstddef>

namespace ruvedi::platform {

// Returns false when the host path would not fit in capacity.
bool to_host_path(const char* dos_path, char* host_path, size_t capacity);
// Host to DOS: each '/' becomes '\'.
void to_dos_spelling(char* path);

}  // namespace ruvedi::platform
