// The output file, written so that a failed or interrupted run leaves nothing:
// the bytes go to a temporary file beside OUTPUT (".NAME.XXXXXX" in the same
// folder, so the final rename stays on one file system) that becomes OUTPUT
// only by the rename in commit(). Until then the destructor removes the
// temporary, and so do SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE once
// remove_temporary_on_signals() has been called.
//
// The temporary is created with the mode asked for, so the system applies the
// umask (or the folder's default ACL) as to any new file: OUTPUT is a new
// file, whatever stood at its name before, and is never readable by more
// users than the umask allows.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace ruvedi::pack {

class AtomicOutput {
 public:
  // Creates the temporary file with the permission bits `mode` (0777 for a
  // program, 0666 for data) less the umask; throws PackError when it cannot.
  AtomicOutput(const std::string& path, mode_t mode);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Throws PackError when the bytes cannot be written (a full disk, a size limit).
  void write(std::span<const uint8_t> bytes);
  uint64_t size() const { return written_; }
  // Overwrites bytes already written, from offset on (a header whose sizes
  // are known only once its entry's data has been written).
  void patch(uint64_t offset, std::span<const uint8_t> bytes);
  // Drops everything from size on; the next write continues there.
  void truncate(uint64_t size);
  // The first count bytes written so far, read back from the file.
  std::vector<uint8_t> read_back(size_t count);
  // Puts the file in place of OUTPUT.
  void commit();

 private:
  void discard();

  std::string path_;
  std::string temp_path_;
  FILE* file_ = nullptr;
  uint64_t written_ = 0;
  bool committed_ = false;
};

// Installs handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE that
// remove the temporary file of the AtomicOutput in progress, then end the
// program by the same signal; a signal that was ignored when the program
// started (nohup, trap '' HUP) stays ignored. SIGXFSZ is ignored, so a write
// past a file-size limit fails with EFBIG and the run ends through its
// ordinary error path, which removes the temporary.
void remove_temporary_on_signals();

}  // namespace ruvedi::pack
