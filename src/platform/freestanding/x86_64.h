// What the stub's own system calls need from an x86-64 Linux machine: the
// system call instruction, the kernel's struct stat, the signal-return path
// and the process entry. Included once, by freestanding/system_calls.cpp,
// which makes every call from these; the call numbers come from the system's
// <sys/syscall.h> for this machine.
//
// syscall: number in rax, arguments in rdi, rsi, rdx, r10, r8; the result
// comes back in rax (-errno on failure); the instruction itself uses rcx and
// r11.
#pragma once

namespace ruvedi::sys::machine {

// One form per argument count, so that a call loads only the registers it uses.
inline long call(long number, long a) {
  long result;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a) : "rcx", "r11", "memory");
  return result;
}
inline long call(long number, long a, long b) {
  long result;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b) : "rcx", "r11", "memory");
  return result;
}
inline long call(long number, long a, long b, long c) {
  long result;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return result;
}
inline long call(long number, long a, long b, long c, long d) {
  long result;
  register long r10 asm("r10") = d;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10) : "rcx", "r11", "memory");
  return result;
}
inline long call(long number, long a, long b, long c, long d, long e) {
  long result;
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
}

// The kernel's struct stat on x86-64 (144 bytes).
struct KernelStat {
  unsigned long device, inode, link_count;
  unsigned int mode, user, group, padding;
  unsigned long special_device;
  long size, block_size, blocks;
  unsigned long access_time, access_nanoseconds, modification_time, modification_nanoseconds,
      change_time, change_nanoseconds;
  long unused[3];
};

// The kernel returns from a signal handler through the restorer given with
// the handler; on x86-64 one is mandatory (SA_RESTORER).
extern "C" void ruvedi_signal_return();
asm(".text\n"
    ".align 16\n"
    "ruvedi_signal_return:\n"
    "  mov $15, %eax\n"  // rt_sigreturn
    "  syscall\n");

}  // namespace ruvedi::sys::machine

// The kernel enters with the stack pointer on the argument count; the ABI
// wants it 16-byte aligned at every call. ruvedi_start takes that stack.
asm(".text\n"
    ".global _start\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call ruvedi_start\n"
    "  hlt\n");
