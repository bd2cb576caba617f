// The compressor for the VEK data format (interface in compressor.h). A
// parser turns the input into runs of tokens, which the block splitter cuts
// into blocks (at most 65535 symbols each), each written with its own codes.
// Level 1 uses the cheapest-path parser over binary match trees; levels 2
// and 3 the lazy parser over hash chains, with longer and shorter walks.
//
// The stream ends with the last symbol's bits and a zero-padded final byte;
// the decoder stops once it has the original size and never reads past that
// byte, so an empty input gives no bytes at all. A part of an entry starts its
// parse after the history it is given, with the history already entered in
// the match finder, so matches may reach into it as into earlier bytes of the
// same input.
#include "pack/compressor/compressor.h"

#include "pack/compressor/bit_writer.h"
#include "pack/compressor/block_encoder.h"
#include "pack/compressor/block_splitter.h"
#include "pack/compressor/lz77_matcher.h"
#include "pack/compressor/optimal_parser.h"

namespace ruvedi::pack {

namespace {

// run: how much the parser hands over at a time (see each parser's fill).
template <typename Parser>
BitStream compress_with(Parser& parser, size_t run) {
  BitWriter out;
  BlockSplitter splitter;
  std::vector<Token> tokens;
  tokens.reserve(kMaxBlockTokens);
  bool more = true;
  while (more) {
    tokens.clear();
    more = parser.fill(tokens, run);
    if (!tokens.empty()) splitter.encode(out, tokens);
  }
  BitStream stream;
  stream.bit_count = out.bit_count();
  stream.bytes = out.finish();
  return stream;
}

}  // namespace

std::vector<uint8_t> compress(std::span<const uint8_t> data, int level) {
  return compress_part(data, 0, level).bytes;
}

BitStream compress_part(std::span<const uint8_t> data, size_t history, int level) {
  const uint32_t start = static_cast<uint32_t>(history);
  if (level <= 1) {
    OptimalParser parser(data, start);
    return compress_with(parser, OptimalParser::kStretchBytes);
  }
  Lz77Matcher matcher(data, level, start);
  return compress_with(matcher, kMaxBlockTokens);
}

}  // namespace ruvedi::pack
