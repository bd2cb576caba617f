// The stub's own system calls, made directly with the kernel's own structures
// and no C library in between. This file is the same for every machine; the
// machine's file (x86_64.h, aarch64.h) gives the system call instruction, the
// kernel's struct stat, the signal-return path and the process entry. Only the
// generic calls are used (openat, newfstatat, ... from a folder's descriptor,
// or AT_FDCWD for a path of the current folder), so each exists on every
// 64-bit Linux machine: on x86-64 since 2.6.39, before the oldest kernel the
// stub aims at there (3.2), and on aarch64 since its first kernel, 3.7; but
// renameat2 (3.15), whose absence its callers handle. The call numbers are the
// machine's own, from the system's <sys/syscall.h>.
#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/syscall.h>

#include <cerrno>

#if defined(__x86_64__)
#include "platform/freestanding/x86_64.h"
#elif defined(__aarch64__)
#include "platform/freestanding/aarch64.h"
#else
#error "no system calls for this machine yet: docs/porting.md says what to add"
#endif

namespace ruvedi::sys {

namespace {

using machine::call;
using machine::KernelStat;

long address(const void* pointer) { return reinterpret_cast<long>(pointer); }

int fill_status(long result, const KernelStat& from, FileStatus* to) {
  if (result < 0) return static_cast<int>(result);
  to->mode = from.mode;
  to->owner = from.user;
  to->inode = from.inode;
  to->size = from.size;
  to->modification_time = static_cast<int64_t>(from.modification_time);
  to->modification_nanoseconds = static_cast<uint32_t>(from.modification_nanoseconds);
  return 0;
}

struct KernelTimespec {
  long seconds;
  long nanoseconds;
};

// The kernel's struct sigaction with a restorer (x86-64 and aarch64 alike).
struct KernelSignalAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};
constexpr unsigned long kRestorerFlag = 0x04000000;  // SA_RESTORER
constexpr unsigned long kRestartFlag = 0x10000000;   // SA_RESTART

constexpr long kTerminalGetModes = 0x5401;  // TCGETS

}  // namespace

long read(int descriptor, void* buffer, size_t count) {
  return call(SYS_read, descriptor, address(buffer), static_cast<long>(count));
}
long write(int descriptor, const void* buffer, size_t count) {
  return call(SYS_write, descriptor, address(buffer), static_cast<long>(count));
}
int open_at(int folder, const char* path, int flags, unsigned mode) {
  return static_cast<int>(call(SYS_openat, folder, address(path), flags | O_CLOEXEC, mode));
}
int open(const char* path, int flags, unsigned mode) { return open_at(kCurrentFolder, path, flags, mode); }
int close(int descriptor) { return static_cast<int>(call(SYS_close, descriptor)); }
int64_t seek(int descriptor, int64_t offset, int whence) { return call(SYS_lseek, descriptor, offset, whence); }
int duplicate(int descriptor) { return static_cast<int>(call(SYS_dup, descriptor)); }
int duplicate_to(int descriptor, int target) {
#if defined(SYS_dup2)
  return static_cast<int>(call(SYS_dup2, descriptor, target));
#else
  // dup3 refuses a descriptor onto itself, which dup2 allows when it is open.
  if (descriptor == target) return call(SYS_fcntl, descriptor, F_GETFD) < 0 ? -EBADF : target;
  return static_cast<int>(call(SYS_dup3, descriptor, target, 0));
#endif
}

int status_at(int folder, const char* path, FileStatus* status, int flags) {
  KernelStat st;
  return fill_status(call(SYS_newfstatat, folder, address(path), address(&st), flags), st, status);
}
int status(const char* path, FileStatus* status) { return status_at(kCurrentFolder, path, status, 0); }
int descriptor_status(int descriptor, FileStatus* status) {
  KernelStat st;
  return fill_status(call(SYS_fstat, descriptor, address(&st)), st, status);
}
int make_directory_at(int folder, const char* path, unsigned mode) {
  return static_cast<int>(call(SYS_mkdirat, folder, address(path), mode));
}
int unlink_at(int folder, const char* path) { return static_cast<int>(call(SYS_unlinkat, folder, address(path), 0)); }
int change_descriptor_mode(int descriptor, unsigned mode) {
  return static_cast<int>(call(SYS_fchmod, descriptor, mode));
}
unsigned set_umask(unsigned mask) { return static_cast<unsigned>(call(SYS_umask, mask)); }
int rename_at(int folder, const char* from, const char* to) {
  return static_cast<int>(call(SYS_renameat, folder, address(from), folder, address(to)));
}
int rename_no_replace(int folder, const char* from, const char* to) {
  return static_cast<int>(call(SYS_renameat2, folder, address(from), folder, address(to), 1 /* RENAME_NOREPLACE */));
}
int link_at(int folder, const char* from, const char* to) {
  return static_cast<int>(call(SYS_linkat, folder, address(from), folder, address(to), 0));
}

int set_times(int descriptor, const char* path, int64_t seconds, uint32_t nanoseconds) {
  KernelTimespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  return static_cast<int>(
      call(SYS_utimensat, descriptor, address(path), address(times), path ? AT_SYMLINK_NOFOLLOW : 0));
}
int make_link_at(const char* target, int folder, const char* path) {
  return static_cast<int>(call(SYS_symlinkat, address(target), folder, address(path)));
}

long read_link_at(int folder, const char* path, char* buffer, size_t capacity) {
  return call(SYS_readlinkat, folder, address(path), address(buffer), static_cast<long>(capacity));
}
long read_link(const char* path, char* buffer, size_t capacity) {
  return read_link_at(kCurrentFolder, path, buffer, capacity);
}

// geteuid takes no argument; the one passed is not read.
uint32_t effective_user() { return static_cast<uint32_t>(call(SYS_geteuid, 0)); }

long read_directory(int descriptor, void* buffer, size_t capacity) {
  return call(SYS_getdents64, descriptor, address(buffer), static_cast<long>(capacity));
}

int terminal_local_modes(int descriptor, uint32_t* local_modes) {
  uint32_t modes[16];  // the kernel's termios: four flag words, line discipline, control characters
  long result = call(SYS_ioctl, descriptor, kTerminalGetModes, address(modes));
  if (result < 0) return static_cast<int>(result);
  *local_modes = modes[3];
  return 0;
}

int set_signal_mask(uint64_t mask, uint64_t* previous) {
  uint64_t old = 0;
  long result = call(SYS_rt_sigprocmask, 2 /* SIG_SETMASK */, address(&mask), address(&old), sizeof mask);
  if (result == 0 && previous) *previous = old;
  return static_cast<int>(result);
}

int wait_readable(int descriptor, uint64_t mask) {
  struct {
    int descriptor;
    short events, returned_events;
  } input = {descriptor, 1 /* POLLIN */, 0};
  return static_cast<int>(call(SYS_ppoll, address(&input), 1, 0, address(&mask), sizeof mask));
}

int set_signal_handler(int signal_number, void (*handler)(int), bool restart) {
  KernelSignalAction action = {};
  action.handler = handler;
  action.flags = kRestorerFlag | (restart ? kRestartFlag : 0);
  action.restorer = machine::ruvedi_signal_return;
  return static_cast<int>(call(SYS_rt_sigaction, signal_number, address(&action), 0, sizeof action.mask));
}

bool signal_is_ignored(int signal_number) {
  KernelSignalAction current = {};
  call(SYS_rt_sigaction, signal_number, 0, address(&current), sizeof current.mask);
  return current.handler == reinterpret_cast<void (*)(int)>(1);  // SIG_IGN
}

unsigned sleep(unsigned seconds) {
  KernelTimespec wanted = {static_cast<long>(seconds), 0}, left = {0, 0};
  if (call(SYS_nanosleep, address(&wanted), address(&left)) == 0) return 0;
  return static_cast<unsigned>(left.seconds + (left.nanoseconds > 0 ? 1 : 0));
}

namespace {
char** process_environment;
}

char** environment() { return process_environment; }

namespace {
// The value of one type in the auxiliary vector, which follows the
// environment's null on the initial stack: (type, value) pairs up to type 0.
unsigned long auxiliary_value(unsigned long type) {
  char** at = process_environment;
  while (*at) ++at;
  for (auto* entry = reinterpret_cast<const unsigned long*>(at + 1); entry[0] != 0; entry += 2)
    if (entry[0] == type) return entry[1];
  return 0;
}
}  // namespace

uint64_t hardware_capabilities() { return auxiliary_value(16); }  // AT_HWCAP
const uint8_t* random_bytes() { return reinterpret_cast<const uint8_t*>(auxiliary_value(25)); }  // AT_RANDOM

void exit(int code) {
  for (;;) call(SYS_exit_group, code);
}

// No other clone flag: the child_tid and tls arguments, which x86-64 and
// aarch64 take in different orders, are then never read.
int fork_process() { return static_cast<int>(call(SYS_clone, 17 /* SIGCHLD */, 0)); }
int change_folder(int descriptor) { return static_cast<int>(call(SYS_fchdir, descriptor)); }
int execute(const char* path, char* const* arguments, char* const* environment) {
  return static_cast<int>(call(SYS_execve, address(path), address(arguments), address(environment)));
}
int wait_process(int process, int* status) {
  return static_cast<int>(call(SYS_wait4, process, address(status), 0, 0));
}
long current_folder(char* buffer, size_t capacity) {
  return call(SYS_getcwd, address(buffer), static_cast<long>(capacity));
}
bool on_noexec_file_system(int descriptor) {
  // The kernel's struct statfs is fifteen 64-bit words on both machines;
  // f_flags is the eleventh.
  unsigned long words[15];
  return call(SYS_fstatfs, descriptor, address(words)) == 0 && (words[10] & 8 /* ST_NOEXEC */) != 0;
}
int remove_folder_at(int folder, const char* path) {
  return static_cast<int>(call(SYS_unlinkat, folder, address(path), AT_REMOVEDIR));
}

// The process entry, reached from _start with the initial stack: argument
// count, the arguments, a null, the environment, a null, the auxiliary vector.
extern "C" int main(int argc, char** argv);
extern "C" [[noreturn, gnu::used]] void ruvedi_start(long* stack) {
  int argc = static_cast<int>(stack[0]);
  char** argv = reinterpret_cast<char**>(stack + 1);
  process_environment = argv + argc + 1;
  exit(main(argc, argv));
}

}  // namespace ruvedi::sys
