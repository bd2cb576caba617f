// Reading input files: whole (the comment, a replacement stub, the password
// file and small entries) or in parts (large entries, which are compressed
// part by part and never held whole).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ruvedi::pack {

// What an entry's file must be when it is opened.
enum class FileKind {
  kAny,      // whatever reads as bytes (a password file may be a pipe)
  kRegular,  // a regular file: the walk saw one, and a FIFO or device that
             // took its place is refused, never waited on
};

// An input file open for reading from its start. Every failure throws
// PackError ("cannot read PATH: reason").
class InputFile {
 public:
  explicit InputFile(const std::string& path, FileKind kind = FileKind::kAny);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The size the file had when it was opened.
  uint64_t size_when_opened() const { return size_; }
  // Its size and modification time now, to tell whether it has changed.
  struct Status {
    uint64_t size = 0;
    int64_t mtime = 0;
    uint32_t mtime_nanoseconds = 0;
  };
  Status status() const;
  // Reads up to count bytes into `into`; fewer only at the end of the file.
  size_t read(uint8_t* into, size_t count);
  // Goes to offset, from the start of the file, for the next read.
  void seek(uint64_t offset);

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// "a FIFO", "a socket", "a character device"...: what mode's type is, for messages.
std::string file_kind_name(mode_t mode);

// The bytes of path. Throws PackError ("cannot read PATH: reason") when it
// cannot be opened or read, and when it holds more than limit bytes (then
// with too_large_message).
std::vector<uint8_t> read_file_bytes(const std::string& path, uint64_t limit,
                                     const std::string& too_large_message);

}  // namespace ruvedi::pack
