// LZ77 parsing for the hardest level: instead of deciding match by match, it
// finds the useful matches at every position of a stretch of input and then
// picks the cheapest way through the stretch, counting each literal, length
// and position at what its code would cost in the block's Huffman codes.
//
// The input is parsed in stretches of equal length, at most kStretchBytes
// each, which the block splitter then cuts into blocks. The code costs come
// from a first, greedy walk over the same matches and are refined by each
// cheapest-path pass: the codes a parse needs are the costs of the next pass.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pack/compressor/match_trees.h"
#include "pack/compressor/token.h"

namespace ruvedi::pack {

class OptimalParser {
 public:
  // Two blocks' worth: long enough that the splitter rather than the
  // stretch decides where blocks end, short enough that the costs a stretch
  // is priced with still fit each part of it.
  static constexpr size_t kStretchBytes = 2 * 65535;

  // data must outlive the parser. Tokens start at `start`; the bytes before
  // it are history that matches may reach into.
  explicit OptimalParser(std::span<const uint8_t> data, uint32_t start = 0);

  // Appends the tokens of the next stretch of at most max_bytes bytes to
  // out. Returns false once every byte of the input is covered.
  bool fill(std::vector<Token>& out, size_t max_bytes);

 private:
  // Bits that each literal/length symbol and each position symbol would cost.
  struct Costs {
    uint32_t symbol[format::kLiteralLengthSymbols];
    uint32_t position[format::kPositionSymbols];
  };

  void find_matches(uint32_t start, uint32_t length);
  void greedy_parse(uint32_t start, uint32_t length, std::vector<Token>& out) const;
  void cheapest_parse(uint32_t start, uint32_t length, const Costs& costs, std::vector<Token>& out);
  static Costs costs_of(const std::vector<Token>& tokens);

  std::span<const uint8_t> data_;
  MatchTrees trees_;
  uint32_t pos_ = 0;
  // What one walk of the trees finds, before the parser keeps its choice.
  Match found_[format::kMaxMatch];
  // The matches of the current stretch: those at offset i are
  // matches_[match_start_[i] .. match_start_[i + 1]), by increasing length.
  std::vector<Match> matches_;
  std::vector<uint32_t> match_start_;
  // Cheapest-path state per offset: cost so far and the step that reached
  // it, packed as length + (distance << 9) (length 1: a literal), so that
  // relaxing a run of lengths is a plain select over two arrays of words.
  std::vector<uint32_t> cost_;
  std::vector<uint32_t> step_;
};

}  // namespace ruvedi::pack
