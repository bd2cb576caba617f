// What the packer prints when it refuses its inputs: every problem the walk
// and the name check found, so that one run shows them all, then how to get
// past them. A tree can hold thousands of unreadable files, so at most
// kShownProblems are listed, and "and N more" says how many were not. Each
// kind of way out is named once, after the list, rather than on every line:
//   in/pipe is a FIFO; only regular files, folders and symbolic links can be packed
//   cannot read the folder in/private: Permission denied
//   in/ECN.h and in/ecn.h differ only in letter case; extracted, one would overwrite the other
//   --exclude './in/pipe' --exclude './in/private' leave these out
//   --allow-case-clashes packs names that differ only in letter case
// The --exclude options are those of the problems listed, quoted for a shell,
// so that they can be pasted as they are.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "pack/input/input_tree.h"

namespace ruvedi::pack {

inline constexpr size_t kShownProblems = 50;

// The lines to print, each without the program's name and line end.
std::vector<std::string> refusal_lines(const std::vector<InputProblem>& problems);

// The --exclude option that leaves out exactly stored_name, as typed in a
// shell: anchored with "./", the glob's special characters escaped, in
// single quotes.
std::string exclude_option_for(const std::string& stored_name);

}  // namespace ruvedi::pack
