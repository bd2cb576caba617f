// Starting /bin/sh in a copy of this program (fork, then execve) and
// waiting for it. The copy only executes, or writes one line and ends.
#include "platform/process.h"

#include <cerrno>

#include "platform/code_placement.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {
constexpr size_t kHostPathCapacity = 4096;
}  // namespace

RUVEDI_AFTER_REGION [[gnu::noinline]] int run_shell(const char* command, char* const* arguments, const char* variable,
                                  const char* other_variable) {
  // Neither the arguments nor the environment are bounded in number: their
  // lists live on the stack, as the ones this program received do. One
  // block: "sh -c command sh", the arguments, a null; the environment, the
  // two variables, a null.
  char** inherited = sys::environment();
  size_t count = 8;
  for (char* const* a = arguments; *a; ++a) ++count;
  for (char** e = inherited; *e; ++e) ++count;
  auto** block = static_cast<const char**>(__builtin_alloca(count * sizeof(char*)));
  const char** next = block;
  *next++ = "sh";
  *next++ = "-c";
  *next++ = command;
  *next++ = "sh";
  while ((*next++ = *arguments++) != nullptr) {
  }
  const char** environment = next;
  while (*inherited) *next++ = *inherited++;
  *next++ = variable;
  *next++ = other_variable;
  *next = nullptr;

  int process = sys::fork_process();
  if (process <= 0) {
    if (process == 0) sys::execute("/bin/sh", const_cast<char* const*>(block), const_cast<char* const*>(environment));
    // Past the program's own buffer, which is empty, and which the copy shares.
    static const char kCannotRun[] = "Can't run /bin/sh\n";
    sys::write(1, kCannotRun, sizeof kCannotRun - 1);
    if (process == 0) sys::exit(127);
    return 127;
  }
  int status = 0;
  while (sys::wait_process(process, &status) == -EINTR) {
  }
  int signal_number = status & 0x7F;
  return signal_number ? 128 + signal_number : (status >> 8) & 0xFF;
}

RUVEDI_AFTER_REGION [[gnu::noinline]] const char* current_folder_path() {
  static char path[kHostPathCapacity];
  if (sys::current_folder(path, sizeof path) < 0) path[0] = 0;
  return path;
}

}  // namespace ruvedi::platform
