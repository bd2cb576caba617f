// Walking the packer's inputs into the list of entries to store.
//
// Each INPUT is stored under its own base name, a folder with everything below
// it ("docs" gives "docs", "docs/usage.md", ...); an INPUT whose last
// component is "." or ".." stands for its contents, stored without the
// folder's name. Names use '/' between folders. Symbolic links are followed:
// the entry holds what the link points to (the format has no links); a link
// that points nowhere, or back to a folder that contains it, is refused, as is
// anything that is neither a regular file nor a folder (a FIFO, a socket, a
// device: the message names the --exclude option that leaves it out).
// --exclude patterns leave paths out before they are looked at.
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
  uint64_t size = 0;        // 0 for folders
  int64_t mtime = 0;        // seconds since the epoch
  bool read_only = false;   // the owner may not write it
};

// The longest stored name the reader keeps whole.
inline constexpr size_t kMaxStoredName = 511;
// Sizes in the headers are 32-bit.
inline constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFull;

// Why a stored name cannot go into the archive, or an empty text when it can.
// Refused: an empty name or component, a name longer than 511 bytes, a name
// that begins at the root, a "." or ".." component, and the characters '\'
// and ':' anywhere: the extractor reads '\' as a folder separator and "X:"
// as a drive, so such a name would land somewhere other than where it came from.
std::string stored_name_problem(std::string_view name);

// Walks the inputs. output is the path the result will be written to: a
// folder that would contain it, or an input that is that very file, is
// refused. Paths that exclude_globs exclude (see exclude_list.h) are left
// out unread. Throws PackError on every refusal, naming the offending path.
std::vector<InputEntry> collect_inputs(const std::vector<std::string>& inputs,
                                       const std::string& output,
                                       const std::vector<std::string>& exclude_globs = {});

// Refuses two entries with the same stored name (entries must be sorted).
// Returns a description of each pair whose names differ only in the case of
// letters a-z: the extractor finds names without regard to case, so it would
// write the second over the first. The caller refuses or warns.
std::vector<std::string> check_name_clashes(const std::vector<InputEntry>& entries);

}  // namespace ruvedi::pack
