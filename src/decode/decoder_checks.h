// The checked decoder: bounds assertions on every refill of the bit buffer,
// every copy into or out of the decoder's buffers and every bit taken, built in
// when RUVEDI_CHECKED_DECODER is defined (debug and sanitizer builds of the
// library, ruvedi-host and the tests, and the fuzz targets; never the stub).
//
// The limits the decoder keeps are the ones its comments derive (the fast
// loop's worst-case read and write, decoder_state.h); a check turns a slip in
// that arithmetic into an abort at the spot, where a sanitizer sees nothing:
// an 8-byte load that starts inside an array is not always checked to its
// end, and bytes read past the current input chunk are still inside it.
// A failed check names itself on standard error and aborts, so that neither
// a test nor a fuzzer can pass over it. The stub compiles every check away.
#pragma once

#ifdef RUVEDI_CHECKED_DECODER
#include <cstdio>
#include <cstdlib>

namespace ruvedi::decode {

[[noreturn, gnu::cold, gnu::noinline]] inline void decoder_check_failed(const char* file, int line,
                                                                         const char* condition) {
  std::fprintf(stderr, "%s:%d: decoder check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace ruvedi::decode

#define RUVEDI_DECODER_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::ruvedi::decode::decoder_check_failed(__FILE__, __LINE__, #condition))
#else
#define RUVEDI_DECODER_CHECK(condition) static_cast<void>(0)
#endif
