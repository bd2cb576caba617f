// DOS spellings inside the program, host spellings at the boundary. Coming
// in, a host path becomes a DOS one here; going out, a DOS path is walked
// folder by folder (folder_walk.h), which maps it onto the host's single tree.
#pragma once

namespace ruvedi::platform {

// Host to DOS: each '/' becomes '\'.
void to_dos_spelling(char* path);

}  // namespace ruvedi::platform
