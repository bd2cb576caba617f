// The stubs built into ruvedi-pack, one for each machine a self-extracting
// file can run on; the build generates their bytes (cmake/embed_stubs.cmake),
// whatever machine it runs on. --target chooses among them by name, and the
// default is the machine this packer was built for.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace ruvedi::pack {

struct EmbeddedStub {
  // "x86_64", "aarch64": the names uname -m gives (Linux); "windows": 64-bit
  // Windows on x86-64.
  std::string_view machine;
  std::span<const uint8_t> bytes;
};

// Every built-in stub.
std::span<const EmbeddedStub> embedded_stubs();

// The machine this packer runs on, the default target.
#if defined(__x86_64__)
inline constexpr std::string_view kOwnMachine = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kOwnMachine = "aarch64";
#else
#error "no stub for this machine yet: docs/porting.md says what to add"
#endif

}  // namespace ruvedi::pack
