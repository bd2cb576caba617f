// The running program on Windows: its own file is the one the system loaded
// (GetModuleFileNameW), shown in UTF-8 like every name the program prints,
// and opened by its UTF-16 name; the way out is ExitProcess.
#include "platform/program.h"

#include <cstring>

#include "platform/dos_path.h"
#include "platform/standard_output.h"
#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

constexpr DWORD kModuleNameCapacity = 32768;
wchar_t module_name[kModuleNameCapacity];
bool module_found;
char module_name_bytes[kModuleNameCapacity * 3];
void (*exit_handler)();

}  // namespace

void take_standard_descriptors() {
  // Nothing to do: a file the program opens never takes the place of a
  // standard handle, which the system keeps apart.
}

void own_program_path(char* path, size_t capacity, const char*) {
  DWORD length = GetModuleFileNameW(nullptr, module_name, kModuleNameCapacity);
  module_found = length > 0 && length < kModuleNameCapacity;
  int bytes = module_found ? WideCharToMultiByte(CP_UTF8, 0, module_name, static_cast<int>(length), module_name_bytes,
                                                 sizeof module_name_bytes - 1, nullptr, nullptr)
                           : 0;
  const char* shown = "RUVEDI.EXE";
  if (bytes > 0) {
    module_name_bytes[bytes] = 0;
    shown = module_name_bytes;
  }
  display_spelling(shown, path, capacity);
}

int open_own_file() {
  const wchar_t* name = module_found ? module_name : L"RUVEDI.EXE";
  return windows::descriptor_of(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

const char* own_file_host_path() { return module_found ? module_name_bytes : "RUVEDI.EXE"; }

void register_exit_handler(void (*handler)()) { exit_handler = handler; }

void exit_program(int code) {
  if (exit_handler != nullptr) exit_handler();
  flush_standard_output();
  ExitProcess(standard_output_failed() ? 1 : static_cast<UINT>(code));
}

}  // namespace ruvedi::platform
