// The operating-system calls the program makes, as one narrow interface.
// The self-extracting stub carries no C library: it makes these calls itself
// (freestanding/system_calls.cpp, with a small file for each machine), so it
// runs on any x86-64 or aarch64 Linux kernel.
// ruvedi-host and the tests reach the same calls through the host's C library
// (hosted/system_calls.cpp); everything above this header is shared.
//
// Like the kernel, every call returns a negative error number (-ENOENT, ...)
// on failure. Flag and error values are Linux's, from the system headers.
//
// Paths are reached through the *at calls (openat, newfstatat, mkdirat, ...),
// from a folder's descriptor or from kCurrentFolder (AT_FDCWD): some machines
// have no other form, and a descriptor keeps a folder the program walked
// into from being swapped behind its back. Every call exists on Linux 3.2,
// but renameat2, which came with 3.15 (see rename_no_replace).
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi::sys {

struct FileStatus {
  uint32_t mode;  // type and permission bits (S_IFMT, S_IWUSR, ...)
  uint32_t owner;  // user ID
  uint64_t inode;
  int64_t size;
  int64_t modification_time;  // seconds since the epoch
  uint32_t modification_nanoseconds;
};

// The folder relative paths start from (AT_FDCWD).
inline constexpr int kCurrentFolder = -100;

long read(int descriptor, void* buffer, size_t count);
long write(int descriptor, const void* buffer, size_t count);
// Every descriptor is opened close-on-exec.
int open(const char* path, int flags, unsigned mode);  // from the current folder
int open_at(int folder, const char* path, int flags, unsigned mode);
int close(int descriptor);
// lseek; whence is SEEK_SET or SEEK_CUR.
int64_t seek(int descriptor, int64_t offset, int whence);
int duplicate(int descriptor);
int duplicate_to(int descriptor, int target);

int status(const char* path, FileStatus* status);  // from the current folder, following links
// flags: AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH (path "": the file open as folder).
int status_at(int folder, const char* path, FileStatus* status, int flags);
int descriptor_status(int descriptor, FileStatus* status);
int make_directory_at(int folder, const char* path, unsigned mode);
int unlink_at(int folder, const char* path);
int change_descriptor_mode(int descriptor, unsigned mode);
// Sets the file-mode creation mask; returns the one before (it cannot fail).
unsigned set_umask(unsigned mask);
// Both names in the same folder. rename_at replaces what stands at to.
int rename_at(int folder, const char* from, const char* to);
// Never replaces: -EEXIST when something stands at to. -ENOSYS on a kernel
// older than 3.15, -EINVAL on a file system that cannot do it.
int rename_no_replace(int folder, const char* from, const char* to);
// A second name for the file at from (links are not followed); -EEXIST as above.
int link_at(int folder, const char* from, const char* to);
// Sets access and modification time: of the file open as descriptor when path
// is nullptr, else of what stands at path in that folder (a link itself, not
// what it points to).
int set_times(int descriptor, const char* path, int64_t seconds, uint32_t nanoseconds);
// Makes a symbolic link holding target at path in the folder.
int make_link_at(const char* target, int folder, const char* path);
long read_link(const char* path, char* buffer, size_t capacity);  // from the current folder
long read_link_at(int folder, const char* path, char* buffer, size_t capacity);
// The effective user ID.
uint32_t effective_user();
// Fills buffer with directory records of an open directory (O_DIRECTORY) in
// the kernel's 64-bit layout (see DirectoryRecord); 0 at the end.
long read_directory(int descriptor, void* buffer, size_t capacity);
struct DirectoryRecord {
  uint64_t inode;
  int64_t next_offset;
  uint16_t record_length;
  uint8_t type;
  char name[1];  // NUL-terminated, record_length covers it
};

// The local-mode flags (c_lflag) of a terminal; -ENOTTY for anything else.
int terminal_local_modes(int descriptor, uint32_t* local_modes);

// Signal masks are bit sets: bit (n - 1) stands for signal n.
int set_signal_mask(uint64_t mask, uint64_t* previous);
// Waits until the descriptor is readable with mask in force meanwhile (ppoll).
int wait_readable(int descriptor, uint64_t mask);
// handler: a function, SIG_IGN or SIG_DFL; restart asks for interrupted calls to restart.
int set_signal_handler(int signal_number, void (*handler)(int), bool restart);
// True when the signal is ignored now (as it may be from the start: nohup).
bool signal_is_ignored(int signal_number);
// Sleeps; returns the whole seconds left when a signal cut the sleep short.
unsigned sleep(unsigned seconds);

// The environment as the process received it.
char** environment();
// What the processor offers, as the kernel tells every process at its start
// (AT_HWCAP of the auxiliary vector: HWCAP_CRC32, ... on aarch64); 0 if untold.
uint64_t hardware_capabilities();
// Ends the process at once.
[[noreturn]] void exit(int code);

// Starting another program, for the command after extraction.
// A copy of this process, as fork makes it (clone with SIGCHLD: aarch64 has
// no fork): 0 in the copy, the copy's process ID in the original.
int fork_process();
// Makes the open folder the current one (fchdir).
int change_folder(int descriptor);
// Replaces the process's program (execve); returns only on failure.
int execute(const char* path, char* const* arguments, char* const* environment);
// Waits for the child process to end (wait4); status as the kernel gives it.
int wait_process(int process, int* status);
// The current folder's path, NUL-terminated (getcwd); negative on failure.
long current_folder(char* buffer, size_t capacity);
// True when the open file's file system is mounted noexec (the ST_NOEXEC
// flag of fstatfs, which Linux reports since 2.6.36).
bool on_noexec_file_system(int descriptor);
// Removes the empty folder at path (unlinkat with AT_REMOVEDIR).
int remove_folder_at(int folder, const char* path);
// 16 unpredictable bytes for this process, nullptr if none: the stub takes
// the ones the kernel gives every process at its start (AT_RANDOM of the
// auxiliary vector, since 2.6.29), which getrandom (3.17) would not reach
// on older kernels.
const uint8_t* random_bytes();

}  // namespace ruvedi::sys
