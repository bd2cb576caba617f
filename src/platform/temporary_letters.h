// Six letters for a temporary file's name, and the terminating zero. Making
// the file exclusively, not these, keeps the name from meeting an existing
// file; they only make a second try rare: they come from where the stack lies
// (which differs from run to run) and a count kept in seed.
#pragma once
#include <cstdint>

namespace ruvedi::platform {

template <typename Char>
void put_temporary_letters(Char* at, uint32_t& seed) {
  int on_the_stack;
  seed = seed * 2654435761u + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&on_the_stack)) + 1;
  uint32_t value = seed;
  for (int i = 0; i < 6; ++i) {
    at[i] = static_cast<Char>('a' + (value & 15));
    value >>= 5;
  }
  at[6] = 0;
}

}  // namespace ruvedi::platform
