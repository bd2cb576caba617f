// Walking the inputs (see input_tree.h). POSIX calls rather than
// std::filesystem, because the walk needs the device and inode of every folder
// it enters: to notice a link that leads back up the tree, and to notice the
// folder that will receive the output; and each entry's times to the
// nanosecond, from the same lstat or stat that told what it is.
#include "pack/input_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "pack/exclude_list.h"
#include "pack/file_bytes.h"
#include "pack/pack_error.h"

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

// The --exclude option that leaves out exactly stored_name, as typed in a
// shell: anchored with "./", the glob's special characters escaped, in
// single quotes.
std::string exclude_option_for(const std::string& stored_name) {
  std::string quoted = "'./";
  for (char c : stored_name) {
    if (c == '*' || c == '?' || c == '[') quoted += '\\';
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return "--exclude " + quoted + "'";
}

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_not_of('/');
  slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class Walker {
 public:
  Walker(const std::string& output, const std::vector<std::string>& exclude_globs, const WalkOptions& walk)
      : output_(output), excludes_(exclude_globs), walk_(walk) {
    struct stat st;
    if (stat(parent_of(output).c_str(), &st) == 0) output_folder_ = id_of(st);
    if (stat(output.c_str(), &st) == 0) output_file_ = id_of(st);
  }

  void add_input(const std::string& input) {
    if (input.empty()) throw PackError("an empty INPUT name");
    std::string trimmed = input;
    while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    std::string base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    bool contents_only = base == "." || base == ".." || base.empty() || trimmed == "/";

    if (!contents_only && excludes_.excludes_any(base)) return;
    // "." and its kin name a folder, whatever leads to it.
    struct stat st = contents_only ? stat_following(input) : look_at(input);
    if (contents_only) {
      if (!S_ISDIR(st.st_mode)) throw PackError(input + " is not a folder");
      walk_folder(input, "", st);
    } else if (!(S_ISDIR(st.st_mode) && excludes_.excludes_folder(base))) {
      add(input, base, st);
    }
  }

  std::vector<InputEntry> take_sorted() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const InputEntry& a, const InputEntry& b) {
                       return a.stored_name < b.stored_name;  // byte-wise, as unsigned char
                     });
    return std::move(entries_);
  }

 private:
  // What stands at path: the link itself, or with follow_links what it points to.
  struct stat look_at(const std::string& path) const {
    if (walk_.follow_links) return stat_following(path);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) fail_with_errno("cannot read " + path);
    return st;
  }

  // stat that follows links, with a message of its own for a dangling one.
  static struct stat stat_following(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) fail_with_errno("cannot read " + path);
    if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) throw PackError(path + " is a symbolic link to nothing");
      fail_with_errno("cannot follow the symbolic link " + path);
    }
    return st;
  }

  void add(const std::string& source, const std::string& stored_name, const struct stat& st) {
    std::string problem = stored_name_problem(stored_name);
    if (!problem.empty()) throw PackError("cannot store " + source + ": " + problem);

    InputEntry entry;
    entry.stored_name = stored_name;
    entry.source = source;
    entry.mtime = st.st_mtim.tv_sec;
    entry.mtime_nanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    entry.mode = static_cast<uint16_t>(st.st_mode & 0777);
    if (S_ISREG(st.st_mode)) {
      if (output_file_ && *output_file_ == id_of(st))
        throw PackError("the output " + output_ + " is also an input (" + source + ")");
      entry.size = static_cast<uint64_t>(st.st_size);
      if (entry.size > kMaxEntrySize) {
        if (!walk_.large_files_in_parts)
          throw PackError(source + " is 4 GiB or larger; an entry holds at most 4294967295 bytes "
                          "(without --dos it is packed in parts)");
        problem = stored_name_problem(part_name(stored_name, part_count(entry.size)));
        if (!problem.empty()) throw PackError("cannot store the parts of " + source + ": " + problem);
      }
      entry.read_only = (st.st_mode & S_IWUSR) == 0;
      entries_.push_back(std::move(entry));
    } else if (S_ISLNK(st.st_mode)) {
      entry.is_link = true;
      entry.mode = 0777;  // a link's own bits mean nothing
      entry.link_target = link_target_of(source);
      entry.size = entry.link_target.size();
      entries_.push_back(std::move(entry));
    } else if (S_ISDIR(st.st_mode)) {
      entry.is_folder = true;
      entries_.push_back(std::move(entry));
      walk_folder(source, stored_name + "/", st);
    } else {
      // A FIFO would stop the run until someone wrote to it, a device could
      // go on for ever; neither has a place in the format.
      throw PackError(source + " is " + file_kind_name(st.st_mode) + "; only " +
                      (walk_.follow_links ? "regular files and folders"
                                          : "regular files, folders and symbolic links") +
                      " can be packed (" + exclude_option_for(stored_name) + " leaves it out)");
    }
  }

  static std::string link_target_of(const std::string& path) {
    char target[kMaxLinkTarget + 1];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) fail_with_errno("cannot read the symbolic link " + path);
    // A target that fills the buffer may have been cut; the system makes none that long.
    if (length == 0 || static_cast<size_t>(length) > kMaxLinkTarget)
      throw PackError("cannot store the symbolic link " + path + ": its target is " +
                      std::to_string(length) + " bytes long; 1 to " + std::to_string(kMaxLinkTarget) +
                      " fit");
    return std::string(target, static_cast<size_t>(length));
  }

  void walk_folder(const std::string& source, const std::string& prefix, const struct stat& st) {
    FileId id = id_of(st);
    if (std::find(open_folders_.begin(), open_folders_.end(), id) != open_folders_.end())
      throw PackError("symbolic link loop: " + source + " leads back to a folder that holds it");
    if (output_folder_ && *output_folder_ == id)
      throw PackError("the output " + output_ + " would be inside the input folder " + source);

    std::vector<std::string> names;
    DIR* dir = opendir(source.c_str());
    if (dir == nullptr) fail_with_errno("cannot read the folder " + source);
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
      fail_with_errno("cannot read the folder " + source);
    }
    std::sort(names.begin(), names.end());

    open_folders_.push_back(id);
    for (const std::string& name : names) {
      // An excluded path is not even looked at: it may be unreadable, or a
      // link to nothing, and an excluded folder's contents are never read.
      std::string stored_name = prefix + name;
      if (excludes_.excludes_any(stored_name)) continue;
      std::string child = join(source, name);
      struct stat child_st = look_at(child);
      if (S_ISDIR(child_st.st_mode) && excludes_.excludes_folder(stored_name)) continue;
      add(child, stored_name, child_st);
    }
    open_folders_.pop_back();
  }

  std::string output_;
  ExcludeList excludes_;
  WalkOptions walk_;
  std::optional<FileId> output_folder_;
  std::optional<FileId> output_file_;
  std::vector<FileId> open_folders_;  // the folders on the path being walked
  std::vector<InputEntry> entries_;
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

std::vector<InputEntry> collect_inputs(const std::vector<std::string>& inputs,
                                       const std::string& output,
                                       const std::vector<std::string>& exclude_globs,
                                       const WalkOptions& walk) {
  Walker walker(output, exclude_globs, walk);
  for (const std::string& input : inputs) walker.add_input(input);
  return walker.take_sorted();
}

std::vector<std::string> check_name_clashes(const std::vector<InputEntry>& entries) {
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

  std::vector<std::string> case_clashes;
  std::map<std::string, std::string> by_upper_name;
  for (size_t i = 0; i < names.size(); ++i) {
    const Stored& stored = names[i];
    if (i > 0 && names[i - 1].name == stored.name)
      throw PackError("two inputs would both be stored as " + stored.name + ": " +
                      names[i - 1].source + " and " + stored.source);
    auto [it, inserted] = by_upper_name.emplace(upper_ascii(stored.name), stored.name);
    if (!inserted)
      case_clashes.push_back(it->second + " and " + stored.name +
                             " differ only in letter case; extracted, one would overwrite the other");
  }
  return case_clashes;
}

}  // namespace ruvedi::pack
