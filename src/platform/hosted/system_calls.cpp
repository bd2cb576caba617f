// The system calls through the host's C library, for ruvedi-host and the
// tests: the same interface as the stub's own calls, so the code above it is
// the stub's code. errno becomes the negative return value. The fault switches
// for the tests live here (see read_directory and rename_no_replace), out of
// the stub's reach.
#include "platform/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace ruvedi::sys {

namespace {

long result_of(long value) { return value < 0 ? -errno : value; }

void fill_status(const struct stat& from, FileStatus* to) {
  to->mode = from.st_mode;
  to->owner = from.st_uid;
  to->inode = from.st_ino;
  to->size = from.st_size;
  to->modification_time = from.st_mtime;
  to->modification_nanoseconds = static_cast<uint32_t>(from.st_mtim.tv_nsec);
}

sigset_t to_signal_set(uint64_t mask) {
  sigset_t set;
  sigemptyset(&set);
  for (int n = 1; n <= 64; ++n)
    if (mask & (uint64_t{1} << (n - 1))) sigaddset(&set, n);
  return set;
}

uint64_t from_signal_set(const sigset_t& set) {
  uint64_t mask = 0;
  for (int n = 1; n <= 64; ++n)
    if (sigismember(&set, n) == 1) mask |= uint64_t{1} << (n - 1);
  return mask;
}

}  // namespace

long read(int descriptor, void* buffer, size_t count) { return result_of(::read(descriptor, buffer, count)); }
long write(int descriptor, const void* buffer, size_t count) {
  return result_of(::write(descriptor, buffer, count));
}
int open_at(int folder, const char* path, int flags, unsigned mode) {
  return static_cast<int>(result_of(::openat(folder, path, flags | O_CLOEXEC, mode)));
}
int open(const char* path, int flags, unsigned mode) { return open_at(kCurrentFolder, path, flags, mode); }
int close(int descriptor) { return static_cast<int>(result_of(::close(descriptor))); }
int64_t seek(int descriptor, int64_t offset, int whence) { return result_of(::lseek(descriptor, offset, whence)); }
int duplicate(int descriptor) { return static_cast<int>(result_of(::dup(descriptor))); }
int duplicate_to(int descriptor, int target) { return static_cast<int>(result_of(::dup2(descriptor, target))); }

int status_at(int folder, const char* path, FileStatus* status, int flags) {
  struct stat st;
  if (::fstatat(folder, path, &st, flags) != 0) return -errno;
  fill_status(st, status);
  return 0;
}

int status(const char* path, FileStatus* status) { return status_at(kCurrentFolder, path, status, 0); }

int descriptor_status(int descriptor, FileStatus* status) {
  struct stat st;
  if (::fstat(descriptor, &st) != 0) return -errno;
  fill_status(st, status);
  return 0;
}

int make_directory_at(int folder, const char* path, unsigned mode) {
  return static_cast<int>(result_of(::mkdirat(folder, path, mode)));
}
int unlink_at(int folder, const char* path) { return static_cast<int>(result_of(::unlinkat(folder, path, 0))); }
int change_descriptor_mode(int descriptor, unsigned mode) {
  return static_cast<int>(result_of(::fchmod(descriptor, mode)));
}
unsigned set_umask(unsigned mask) { return ::umask(mask); }
int rename_at(int folder, const char* from, const char* to) {
  return static_cast<int>(result_of(::renameat(folder, from, folder, to)));
}

// A fault for the tests, which cannot run on a kernel older than 3.15: with
// RUVEDI_HOST_NO_RENAME_NOREPLACE=1 in the environment, renameat2 is missing
// (ENOSYS), so the fallback of older kernels is taken.
int rename_no_replace(int folder, const char* from, const char* to) {
  static const bool missing = std::getenv("RUVEDI_HOST_NO_RENAME_NOREPLACE") != nullptr;
  if (missing) return -ENOSYS;
  return static_cast<int>(result_of(::syscall(SYS_renameat2, folder, from, folder, to, 1 /* RENAME_NOREPLACE */)));
}

int link_at(int folder, const char* from, const char* to) {
  return static_cast<int>(result_of(::linkat(folder, from, folder, to, 0)));
}

int set_times(int descriptor, const char* path, int64_t seconds, uint32_t nanoseconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = static_cast<long>(nanoseconds);
  times[1] = times[0];
  if (path == nullptr) return static_cast<int>(result_of(::futimens(descriptor, times)));
  return static_cast<int>(result_of(::utimensat(descriptor, path, times, AT_SYMLINK_NOFOLLOW)));
}
int make_link_at(const char* target, int folder, const char* path) {
  return static_cast<int>(result_of(::symlinkat(target, folder, path)));
}

long read_link_at(int folder, const char* path, char* buffer, size_t capacity) {
  return result_of(::readlinkat(folder, path, buffer, capacity));
}
long read_link(const char* path, char* buffer, size_t capacity) {
  return read_link_at(kCurrentFolder, path, buffer, capacity);
}

uint32_t effective_user() { return ::geteuid(); }

// A fault for the tests, which cannot make a real file system fail part way
// through a folder listing: with RUVEDI_HOST_LISTING_READS=N in the
// environment, the reads of folder listings after the first N fail with EIO.
// Only here, in ruvedi-host's calls, never in the stub's.
long read_directory(int descriptor, void* buffer, size_t capacity) {
  static long reads_left = [] {
    const char* allowed = std::getenv("RUVEDI_HOST_LISTING_READS");
    return allowed ? std::atol(allowed) : -1;
  }();
  if (reads_left == 0) return -EIO;
  if (reads_left > 0) --reads_left;
  return result_of(::syscall(SYS_getdents64, descriptor, buffer, capacity));
}

int terminal_local_modes(int descriptor, uint32_t* local_modes) {
  struct termios modes;
  if (::tcgetattr(descriptor, &modes) != 0) return -errno;
  *local_modes = static_cast<uint32_t>(modes.c_lflag);
  return 0;
}

int set_signal_mask(uint64_t mask, uint64_t* previous) {
  sigset_t set = to_signal_set(mask), old;
  if (::sigprocmask(SIG_SETMASK, &set, &old) != 0) return -errno;
  if (previous) *previous = from_signal_set(old);
  return 0;
}

int wait_readable(int descriptor, uint64_t mask) {
  sigset_t set = to_signal_set(mask);
  struct pollfd input = {descriptor, POLLIN, 0};
  return static_cast<int>(result_of(::ppoll(&input, 1, nullptr, &set)));
}

int set_signal_handler(int signal_number, void (*handler)(int), bool restart) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  return static_cast<int>(result_of(::sigaction(signal_number, &action, nullptr)));
}

bool signal_is_ignored(int signal_number) {
  struct sigaction current = {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

unsigned sleep(unsigned seconds) { return ::sleep(seconds); }

char** environment() { return environ; }

uint64_t hardware_capabilities() { return ::getauxval(AT_HWCAP); }

void exit(int code) { ::exit(code); }

int fork_process() { return static_cast<int>(result_of(::fork())); }
int change_folder(int descriptor) { return static_cast<int>(result_of(::fchdir(descriptor))); }
int execute(const char* path, char* const* arguments, char* const* environment) {
  return static_cast<int>(result_of(::execve(path, arguments, environment)));
}
int wait_process(int process, int* status) {
  return static_cast<int>(result_of(::wait4(process, status, 0, nullptr)));
}
long current_folder(char* buffer, size_t capacity) { return ::getcwd(buffer, capacity) ? 0 : -errno; }
bool on_noexec_file_system(int descriptor) {
  struct statvfs info;
  return ::fstatvfs(descriptor, &info) == 0 && (info.f_flag & ST_NOEXEC) != 0;
}
int remove_folder_at(int folder, const char* path) {
  return static_cast<int>(result_of(::unlinkat(folder, path, AT_REMOVEDIR)));
}

// From getrandom, not from AT_RANDOM: the C library's stack guard is made
// of those bytes, and a folder name must not show them.
const uint8_t* random_bytes() {
  static uint8_t bytes[16];
  return ::getrandom(bytes, sizeof bytes, 0) == sizeof bytes ? bytes : nullptr;
}

}  // namespace ruvedi::sys
