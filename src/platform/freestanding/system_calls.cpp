// The stub's own system calls: the x86-64 Linux system call instruction, with
// the kernel's own structures, and no C library in between. Every call used
// here exists since Linux 2.6.39, before the oldest kernel the stub aims at
// (3.2), but renameat2 (3.15), whose absence its callers handle.
#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/syscall.h>

namespace ruvedi::sys {

namespace {

long call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  long result;
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
}

long address(const void* pointer) { return reinterpret_cast<long>(pointer); }

// The kernel's struct stat on x86-64.
struct KernelStat {
  unsigned long device, inode, link_count;
  unsigned int mode, user, group, padding;
  unsigned long special_device;
  long size, block_size, blocks;
  unsigned long access_time, access_nanoseconds, modification_time, modification_nanoseconds,
      change_time, change_nanoseconds;
  long unused[3];
};

int fill_status(long result, const KernelStat& from, FileStatus* to) {
  if (result < 0) return static_cast<int>(result);
  to->mode = from.mode;
  to->owner = from.user;
  to->inode = from.inode;
  to->size = from.size;
  to->modification_time = static_cast<int64_t>(from.modification_time);
  return 0;
}

struct KernelTimespec {
  long seconds;
  long nanoseconds;
};

// The kernel's struct sigaction on x86-64: the restorer is mandatory there.
struct KernelSignalAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};
constexpr unsigned long kRestorerFlag = 0x04000000;  // SA_RESTORER
constexpr unsigned long kRestartFlag = 0x10000000;   // SA_RESTART

extern "C" void ruvedi_signal_return();
asm(".text\n"
    ".align 16\n"
    "ruvedi_signal_return:\n"
    "  mov $15, %eax\n"  // rt_sigreturn
    "  syscall\n");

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
int duplicate_to(int descriptor, int target) { return static_cast<int>(call(SYS_dup2, descriptor, target)); }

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

int set_file_time(int descriptor, int64_t seconds) {
  KernelTimespec times[2] = {{seconds, 0}, {seconds, 0}};
  return static_cast<int>(call(SYS_utimensat, descriptor, 0, address(times), 0));
}

long read_link_at(int folder, const char* path, char* buffer, size_t capacity) {
  return call(SYS_readlinkat, folder, address(path), address(buffer), static_cast<long>(capacity));
}
long read_link(const char* path, char* buffer, size_t capacity) {
  return read_link_at(kCurrentFolder, path, buffer, capacity);
}

uint32_t effective_user() { return static_cast<uint32_t>(call(SYS_geteuid)); }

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
  action.handler = handler ? handler : reinterpret_cast<void (*)(int)>(1);  // SIG_IGN
  action.flags = kRestorerFlag | (restart ? kRestartFlag : 0);
  action.restorer = ruvedi_signal_return;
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

void exit(int code) {
  for (;;) call(SYS_exit_group, code);
}

// The process entry, reached from _start with the initial stack: argument
// count, the arguments, a null, the environment, a null.
extern "C" int main(int argc, char** argv);
extern "C" [[noreturn, gnu::used]] void ruvedi_start(long* stack) {
  int argc = static_cast<int>(stack[0]);
  char** argv = reinterpret_cast<char**>(stack + 1);
  process_environment = argv + argc + 1;
  exit(main(argc, argv));
}

}  // namespace ruvedi::sys

// The kernel enters with the stack pointer on the argument count; the ABI
// wants it 16-byte aligned at every call.
asm(".text\n"
    ".global _start\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call ruvedi_start\n"
    "  hlt\n");
