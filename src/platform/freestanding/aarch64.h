// What the stub's own system calls need from a 64-bit ARM (aarch64) Linux
// machine: the system call instruction, the kernel's struct stat, the
// signal-return path and the process entry. Included once, by
// freestanding/system_calls.cpp, which makes every call from these; the call
// numbers come from the system's <sys/syscall.h> for this machine. aarch64
// has only the generic calls (openat, not open; newfstatat, not stat; dup3,
// not dup2), which the shared file uses on every machine.
//
// svc #0: number in x8, arguments in x0..x5; the result comes back in x0
// (-errno on failure). No other register changes.
#pragma once

namespace ruvedi::sys::machine {

// One form per argument count, so that a call loads only the registers it uses.
inline long call(long number, long a) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8) : "memory");
  return x0;
}
inline long call(long number, long a, long b) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1) : "memory");
  return x0;
}
inline long call(long number, long a, long b, long c) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
  return x0;
}
inline long call(long number, long a, long b, long c, long d) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
  return x0;
}
inline long call(long number, long a, long b, long c, long d, long e) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  register long x4 asm("x4") = e;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
  return x0;
}

// The kernel's generic struct stat, which aarch64 uses (128 bytes).
struct KernelStat {
  unsigned long device, inode;
  unsigned int mode, link_count, user, group;
  unsigned long special_device, padding1;
  long size;
  int block_size, padding2;
  long blocks;
  long access_time;
  unsigned long access_nanoseconds;
  long modification_time;
  unsigned long modification_nanoseconds;
  long change_time;
  unsigned long change_nanoseconds;
  unsigned int unused[2];
};

// The kernel returns from a signal handler through the restorer given with
// the handler (SA_RESTORER); without one it would need the vDSO's, which a
// program without a C library does not look up.
extern "C" void ruvedi_signal_return();
asm(".text\n"
    ".align 2\n"
    "ruvedi_signal_return:\n"
    "  mov x8, #139\n"  // rt_sigreturn
    "  svc #0\n");

}  // namespace ruvedi::sys::machine

// The kernel enters with the stack pointer on the argument count, already
// 16-byte aligned as the ABI wants. The frame and link registers start at
// zero, so a backtrace ends here. ruvedi_start takes that stack.
asm(".text\n"
    ".global _start\n"
    "_start:\n"
    "  mov x29, #0\n"
    "  mov x30, #0\n"
    "  mov x0, sp\n"
    "  bl ruvedi_start\n"
    "  brk #0\n");
