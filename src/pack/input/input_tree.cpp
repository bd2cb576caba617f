// Walking the inputs (see input_tree.h). POSIX calls rather than
// std::filesystem, because the walk needs the device and inode of every folder
// it enters, to notice a link that leads back up the tree, and of every file,
// to leave OUTPUT out; and each entry's times to the nanosecond, from the same
// lstat or stat that told what it is.
#include "pack/input/input_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "pack/input/exclude_list.h"
#include "pack/input/file_bytes.h"

namespace ruvedi::pack {

namespace {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

FileId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::string join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

class Walker {
 public:
  Walker(const std::string& output, const std::vector<std::string>& exclude_globs, const WalkOptions& walk)
      : output_(output), excludes_(exclude_globs), walk_(walk) {
    struct stat st;
    if (stat(output.c_str(), &st) == 0) output_file_ = id_of(st);
  }

  void add_input(const std::string& input) {
    if (input.empty()) return refuse("an empty INPUT name", "");
    std::string trimmed = input;
    while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    std::string base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    bool contents_only = base == "." || base == ".." || base.empty() || trimmed == "/";

    if (!contents_only && excludes_.excludes_any(base)) return;
    // "." and its kin name a folder, whatever leads to it.
    std::optional<struct stat> st = contents_only ? stat_following(input, "") : look_at(input, "");
    if (!st) return;
    if (contents_only) {
      if (!S_ISDIR(st->st_mode)) return refuse(input + " is not a folder", "");
      walk_folder(input, "", *st);
    } else if (!(S_ISDIR(st->st_mode) && excludes_.excludes_folder(base))) {
      add(input, base, *st, /*is_input=*/true);
    }
  }

  WalkResult take_sorted() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const InputEntry& a, const InputEntry& b) {
                       return a.stored_name < b.stored_name;  // byte-wise, as unsigned char
                     });
    return {std::move(entries_), std::move(problems_)};
  }

 private:
  // Records a refusal. exclude_name is the stored name that --exclude leaves
  // out, or empty for an INPUT itself, which the user need only not name.
  void refuse(const std::string& message, const std::string& exclude_name) {
    InputProblem problem{message};
    if (!exclude_name.empty()) {
      problem.way_out = InputProblem::WayOut::kExclude;
      problem.exclude_name = exclude_name;
    }
    problems_.push_back(std::move(problem));
  }

  // What stands at path: the link itself, or with follow_links what it
  // points to; nothing, with the problem recorded, when it cannot be seen.
  std::optional<struct stat> look_at(const std::string& path, const std::string& exclude_name) {
    if (walk_.follow_links) return stat_following(path, exclude_name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      refuse(errno_text("cannot read " + path), exclude_name);
      return std::nullopt;
    }
    return st;
  }

  // stat that follows links, with a message of its own for a dangling one.
  std::optional<struct stat> stat_following(const std::string& path, const std::string& exclude_name) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      refuse(errno_text("cannot read " + path), exclude_name);
      return std::nullopt;
    }
    if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        refuse(path + " is a symbolic link to nothing", exclude_name);
      } else {
        refuse(errno_text("cannot follow the symbolic link " + path), exclude_name);
      }
      return std::nullopt;
    }
    return st;
  }

  void add(const std::string& source, const std::string& stored_name, const struct stat& st, bool is_input) {
    const std::string exclude_name = is_input ? "" : stored_name;
    if (S_ISREG(st.st_mode) && output_file_ && *output_file_ == id_of(st)) {
      // OUTPUT itself, met in a folder being packed (or a hard link to it):
      // the archive being made has no place in itself.
      if (is_input) refuse("the output " + output_ + " is also an input (" + source + ")", "");
      return;
    }
    std::string problem = stored_name_problem(stored_name);
    if (!problem.empty()) return refuse("cannot store " + source + ": " + problem, exclude_name);

    InputEntry entry;
    entry.stored_name = stored_name;
    entry.source = source;
    entry.mtime = st.st_mtim.tv_sec;
    entry.mtime_nanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    entry.mode = static_cast<uint16_t>(st.st_mode & 0777);
    if (S_ISREG(st.st_mode)) {
      entry.size = static_cast<uint64_t>(st.st_size);
      if (entry.size > kMaxEntrySize) {
        if (!walk_.large_files_in_parts)
          return refuse(source + " is 4 GiB or larger; an entry holds at most 4294967295 bytes "
                                 "(without --dos it is packed in parts)",
                        exclude_name);
        problem = stored_name_problem(part_name(stored_name, part_count(entry.size)));
        if (!problem.empty())
          return refuse("cannot store the parts of " + source + ": " + problem, exclude_name);
      }
      if (!can_be_opened(source)) return refuse(errno_text("cannot read " + source), exclude_name);
      entry.read_only = (st.st_mode & S_IWUSR) == 0;
      entries_.push_back(std::move(entry));
    } else if (S_ISLNK(st.st_mode)) {
      entry.is_link = true;
      entry.mode = 0777;  // a link's own bits mean nothing
      std::optional<std::string> target = link_target_of(source, exclude_name);
      if (!target) return;
      entry.link_target = std::move(*target);
      entry.size = entry.link_target.size();
      entries_.push_back(std::move(entry));
    } else if (S_ISDIR(st.st_mode)) {
      entry.is_folder = true;
      if (walk_folder(source, stored_name + "/", st, exclude_name)) entries_.push_back(std::move(entry));
    } else {
      // A FIFO would stop the run until someone wrote to it, a device could
      // go on for ever; neither has a place in the format.
      refuse(source + " is " + file_kind_name(st.st_mode) + "; only " +
                 (walk_.follow_links ? "regular files and folders" : "regular files, folders and symbolic links") +
                 " can be packed",
             exclude_name);
    }
  }

  // Whether this process may read the file: the one sure test is to open it
  // (permission bits, ACLs and security modules all have their say). Without
  // waiting, should a FIFO have taken its place since the lstat.
  static bool can_be_opened(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  std::optional<std::string> link_target_of(const std::string& path, const std::string& exclude_name) {
    char target[kMaxLinkTarget + 1];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) {
      refuse(errno_text("cannot read the symbolic link " + path), exclude_name);
      return std::nullopt;
    }
    // A target that fills the buffer may have been cut; the system makes none that long.
    if (length == 0 || static_cast<size_t>(length) > kMaxLinkTarget) {
      refuse("cannot store the symbolic link " + path + ": its target is " + std::to_string(length) +
                 " bytes long; 1 to " + std::to_string(kMaxLinkTarget) + " fit",
             exclude_name);
      return std::nullopt;
    }
    return std::string(target, static_cast<size_t>(length));
  }

  // Walks a folder's contents; false, with the problem recorded, when the
  // folder itself cannot be packed (then nothing in it is).
  bool walk_folder(const std::string& source, const std::string& prefix, const struct stat& st,
                   const std::string& exclude_name = "") {
    FileId id = id_of(st);
    if (std::find(open_folders_.begin(), open_folders_.end(), id) != open_folders_.end()) {
      refuse("symbolic link loop: " + source + " leads back to a folder that holds it", exclude_name);
      return false;
    }

    std::vector<std::string> names;
    DIR* dir = opendir(source.c_str());
    if (dir == nullptr) {
      refuse(errno_text("cannot read the folder " + source), exclude_name);
      return false;
    }
    errno = 0;
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
      errno = 0;
    }
    int read_error = errno;
    closedir(dir);
    if (read_error != 0) {
      errno = read_error;
      refuse(errno_text("cannot read the folder " + source), exclude_name);
      return false;
    }
    std::sort(names.begin(), names.end());

    open_folders_.push_back(id);
    for (const std::string& name : names) {
      // An excluded path is not even looked at: it may be unreadable, or a
      // link to nothing, and an excluded folder's contents are never read.
      std::string stored_name = prefix + name;
      if (excludes_.excludes_any(stored_name)) continue;
      std::string child = join(source, name);
      std::optional<struct stat> child_st = look_at(child, stored_name);
      if (!child_st) continue;
      if (S_ISDIR(child_st->st_mode) && excludes_.excludes_folder(stored_name)) continue;
      add(child, stored_name, *child_st, /*is_input=*/false);
    }
    open_folders_.pop_back();
    return true;
  }

  std::string output_;
  ExcludeList excludes_;
  WalkOptions walk_;
  std::optional<FileId> output_file_;
  std::vector<FileId> open_folders_;  // the folders on the path being walked
  std::vector<InputEntry> entries_;
  std::vector<InputProblem> problems_;
};

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

uint64_t part_count(uint64_t size) {
  if (size <= kMaxEntrySize) return 1;
  return (size + kLargeFilePartSize - 1) / kLargeFilePartSize;
}

std::string part_name(const std::string& stored_name, uint64_t k) {
  return k <= 1 ? stored_name : stored_name + ".part" + std::to_string(k);
}

std::string stored_name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxStoredName)
    return "its name is " + std::to_string(name.size()) + " bytes long; at most " +
           std::to_string(kMaxStoredName) + " fit";
  if (name.front() == '/') return "its name begins at the root";
  if (name.find('\\') != std::string_view::npos)
    return "its name holds a '\\', which the extractor takes for a folder separator";
  if (name.find(':') != std::string_view::npos)
    return "its name holds a ':', which the extractor takes for a drive";
  size_t start = 0;
  while (true) {
    size_t end = name.find('/', start);
    std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return "its name has an empty folder component";
    if (part == "." || part == "..") return "its name has a '" + std::string(part) + "' component";
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

WalkResult collect_inputs(const std::vector<std::string>& inputs, const std::string& output,
                          const std::vector<std::string>& exclude_globs, const WalkOptions& walk) {
  Walker walker(output, exclude_globs, walk);
  for (const std::string& input : inputs) walker.add_input(input);
  return walker.take_sorted();
}

NameClashes check_name_clashes(const std::vector<InputEntry>& entries) {
  // Each archive entry's name and where it comes from ("in/big (part 2)").
  struct Stored {
    std::string name;
    std::string source;
  };
  std::vector<Stored> names;
  for (const InputEntry& entry : entries) {
    const uint64_t parts = part_count(entry.size);
    names.push_back({entry.stored_name, entry.source});
    for (uint64_t k = 2; k <= parts; ++k)
      names.push_back({part_name(entry.stored_name, k), entry.source + " (part " + std::to_string(k) + ")"});
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const Stored& a, const Stored& b) { return a.name < b.name; });

  NameClashes clashes;
  std::map<std::string, std::string> by_upper_name;
  for (size_t i = 0; i < names.size(); ++i) {
    const Stored& stored = names[i];
    if (i > 0 && names[i - 1].name == stored.name) {
      clashes.same_name.push_back("two inputs would both be stored as " + stored.name + ": " +
                                  names[i - 1].source + " and " + stored.source);
      continue;
    }
    auto [it, inserted] = by_upper_name.emplace(upper_ascii(stored.name), stored.name);
    if (!inserted)
      clashes.letter_case.push_back(it->second + " and " + stored.name +
                                    " differ only in letter case; extracted, one would overwrite the other");
  }
  return clashes;
}

}  // namespace ruvedi::pack
