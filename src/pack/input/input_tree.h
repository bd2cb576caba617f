// Walking the packer's inputs into the list of entries to store.
//
// Each INPUT is stored under its own base name, a folder with everything below
// it ("docs" gives "docs", "docs/usage.md", ...); an INPUT whose last
// component is "." or ".." stands for its contents, stored without the
// folder's name. Names use '/' between folders.
//
// A symbolic link, an INPUT itself included, is an entry of its own that
// holds the link's target: a link to a folder is not walked, a link to
// nothing is stored like any other. With follow_links (-L, and --dos, whose
// archives have no place for links) links are followed instead: the entry
// holds what the link points to, and a link that points nowhere, or back to
// a folder that contains it, is refused. Anything that is neither a regular
// file, a folder nor a link is refused too (a FIFO, a socket, a device), and
// so is a file or folder this process may not read: each file is opened once
// to see that it can be. --exclude patterns leave paths out before they are
// looked at.
//
// A refusal does not end the walk: every refused path is collected, with its
// message, so that one run names them all and the user fixes them at once.
// The walk reads no file's contents, so a refused run costs no compression.
//
// OUTPUT is left out wherever the walk meets it (by device and inode, so a
// hard link to it too), so that a folder holding it can be packed into it:
// "ruvedi-pack self.run .". Its temporary file is made only after the walk,
// so the walk never meets that. Only an INPUT that is OUTPUT itself is refused.
//
// The entries come back sorted byte-wise by stored name, so a folder's entry
// precedes everything in it and the same inputs always give the same order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvedi::pack {

struct InputEntry {
  std::string stored_name;  // relative, '/'-separated
  std::string source;       // the path to read it from
  bool is_folder = false;
  bool is_link = false;     // a symbolic link, stored as one
  std::string link_target = {};  // the link's target, its data
  uint64_t size = 0;        // 0 for folders, the target's length for links
  int64_t mtime = 0;        // seconds since the epoch
  uint32_t mtime_nanoseconds = 0;
  uint16_t mode = 0;        // the permission bits (0777); 0777 for a link
  bool read_only = false;   // the owner may not write it
};

// The longest stored name the reader keeps whole.
inline constexpr size_t kMaxStoredName = 511;
// Sizes in the headers are 32-bit.
inline constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFull;
// A larger file is stored as consecutive entries, its parts, of this many
// bytes each but the last (docs/format.md, the S record): 65,535 times 64 KiB,
// a round number below 4 GiB, so that every part begins on a 64 KiB boundary
// of the file, where the extracting program's writes of it stay aligned to
// the file system's blocks.
inline constexpr uint64_t kLargeFilePartSize = 0xFFFF0000ull;
// The longest link target the system makes (PATH_MAX less the NUL).
inline constexpr size_t kMaxLinkTarget = 4095;

// How many entries a file of this size takes: 1, or its parts.
uint64_t part_count(uint64_t size);
// The stored name of part k (1 is the first) of a large file: the file's own
// name for the first, NAME.partK for the others.
std::string part_name(const std::string& stored_name, uint64_t k);

struct WalkOptions {
  bool follow_links = false;
  // Files of 4 GiB and more are stored in parts; otherwise they are refused.
  bool large_files_in_parts = true;
};

// Why a stored name cannot go into the archive, or an empty text when it can.
// Refused: an empty name or component, a name longer than 511 bytes, a name
// that begins at the root, a "." or ".." component, and the characters '\'
// and ':' anywhere: the extractor reads '\' as a folder separator and "X:"
// as a drive, so such a name would land somewhere other than where it came from.
std::string stored_name_problem(std::string_view name);

// An input the archive cannot take, and how the user may leave it out.
struct InputProblem {
  enum class WayOut {
    kNone,              // nothing but changing the input or the command
    kExclude,           // --exclude './exclude_name' leaves it out
    kAllowCaseClashes,  // --allow-case-clashes packs it
  };
  std::string message;  // "cannot read in/x: Permission denied"
  WayOut way_out = WayOut::kNone;
  std::string exclude_name = {};  // the stored name, for kExclude
};

struct WalkResult {
  std::vector<InputEntry> entries;
  std::vector<InputProblem> problems;  // in the order the walk met them
};

// Walks the inputs. output is the path the result will be written to: it is
// left out of the walk, and an INPUT that is that very file is refused.
// Paths that exclude_globs exclude (see exclude_list.h) are left out unread.
// Every refused path becomes a problem; a refused folder is not walked. A
// path found inside a folder can be left out with --exclude; an INPUT that
// cannot be packed is simply not to be named.
WalkResult collect_inputs(const std::vector<std::string>& inputs, const std::string& output,
                          const std::vector<std::string>& exclude_globs = {},
                          const WalkOptions& walk = {});

struct NameClashes {
  // Two entries with the same stored name, the names of the later parts of
  // large files included (a plain reader would write one over the other):
  // refused whatever the options.
  std::vector<std::string> same_name;
  // Pairs whose names differ only in the case of letters a-z: the extractor
  // finds names without regard to case, so it would write the second over
  // the first. The caller refuses or warns.
  std::vector<std::string> letter_case;
};
NameClashes check_name_clashes(const std::vector<InputEntry>& entries);

}  // namespace ruvedi::pack
