// Cheapest-path LZ77 parsing (see optimal_parser.h).
//
// For a stretch of n bytes, cost_[i] is the fewest bits that code its first
// i bytes, and step_[i] the last step of that path (length 1 for a literal).
// Offsets are visited in order; from each, a literal and every length of
// every match found there relax the offsets they reach. The matches of an
// offset come by increasing length, and a match also serves every shorter
// length, so length L is tried once, through the first match at least L long.
#include "pack/optimal_parser.h"

#include <algorithm>

#include "pack/huffman_lengths.h"

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kMaxMatch = format::kMaxMatch;
constexpr uint32_t kMaxDepth = 32;  // tree nodes visited per position
// A match this long is taken as found: the walk stops, and the positions it
// covers are entered in the trees but not searched (long runs would
// otherwise cost 256 steps per byte and gain nothing).
constexpr uint32_t kNiceLength = 192;
constexpr int kPasses = 2;  // cheapest-path passes after the greedy one
constexpr uint32_t kUnreached = UINT32_MAX;

}  // namespace

OptimalParser::OptimalParser(std::span<const uint8_t> data)
    : data_(data), trees_(data, kMaxDepth, kNiceLength) {}

void OptimalParser::find_matches(uint32_t start, uint32_t length) {
  matches_.clear();
  match_start_.assign(length + 1, 0);
  uint32_t skip_until = start;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t pos = start + i;
    match_start_[i] = static_cast<uint32_t>(matches_.size());
    if (pos < skip_until) {
      trees_.advance(pos, nullptr);
      continue;
    }
    found_.clear();
    trees_.advance(pos, &found_);
    // The trees see the whole input; this stretch ends at start + length.
    uint32_t longest = 0;
    for (Match match : found_) {
      match.length = std::min(match.length, length - i);
      if (match.length < kMinMatch || match.length <= longest) break;
      longest = match.length;
      matches_.push_back(match);
    }
    if (longest >= kNiceLength) skip_until = pos + longest;
  }
  match_start_[length] = static_cast<uint32_t>(matches_.size());
}

void OptimalParser::greedy_parse(uint32_t start, uint32_t length, std::vector<Token>& out) const {
  for (uint32_t i = 0; i < length;) {
    if (match_start_[i] == match_start_[i + 1]) {
      out.push_back(literal_token(data_[start + i]));
      ++i;
      continue;
    }
    const Match& longest = matches_[match_start_[i + 1] - 1];
    out.push_back(
        match_token(static_cast<int>(longest.length), static_cast<int>(longest.distance)));
    i += longest.length;
  }
}

OptimalParser::Costs OptimalParser::costs_of(const std::vector<Token>& tokens) {
  std::vector<uint32_t> symbol_counts(format::kLiteralLengthSymbols, 0);
  std::vector<uint32_t> position_counts(format::kPositionSymbols, 0);
  for (const Token& token : tokens) {
    ++symbol_counts[token.symbol];
    if (is_match(token)) ++position_counts[static_cast<size_t>(position_symbol(token.position))];
  }
  // Symbols the parse did not use get a cost a little above the longest
  // code, so the next pass takes them only where they clearly pay.
  auto fill = [](const std::vector<uint32_t>& counts, uint32_t* costs) {
    const std::vector<uint8_t> lengths = huffman_code_lengths(counts, format::kMaxCodeLength);
    const uint32_t longest = *std::max_element(lengths.begin(), lengths.end());
    for (size_t s = 0; s < counts.size(); ++s) {
      costs[s] = lengths[s] != 0 ? lengths[s] : longest + 2;
    }
  };
  // (A lone used symbol is priced at 1 bit although its block will send it
  // in the single-symbol form for nothing: every step must cost something.)
  Costs costs;
  fill(symbol_counts, costs.symbol);
  fill(position_counts, costs.position);
  return costs;
}

void OptimalParser::cheapest_parse(uint32_t start, uint32_t length, const Costs& costs,
                                   std::vector<Token>& out) {
  cost_.assign(length + 1, kUnreached);
  step_.assign(length + 1, Match{0, 0});
  cost_[0] = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t here = cost_[i];
    // Invariant: every offset up to i has been reached (a literal always can).
    const uint32_t literal = here + costs.symbol[data_[start + i]];
    if (literal < cost_[i + 1]) {
      cost_[i + 1] = literal;
      step_[i + 1] = {1, 0};
    }
    uint32_t shorter = kMinMatch - 1;
    for (uint32_t m = match_start_[i]; m < match_start_[i + 1]; ++m) {
      const Match match = matches_[m];
      const int symbol = position_symbol(match.distance - 1);
      const uint32_t extra_bits = symbol > 1 ? static_cast<uint32_t>(symbol - 1) : 0;
      const uint32_t base = here + costs.position[symbol] + extra_bits;
      for (uint32_t l = shorter + 1; l <= match.length; ++l) {
        const uint32_t total = base + costs.symbol[l + format::kLiteralCount - kMinMatch];
        if (total < cost_[i + l]) {
          cost_[i + l] = total;
          step_[i + l] = {l, match.distance};
        }
      }
      shorter = match.length;
    }
  }
  // Walk back from the end, then put the steps in order.
  const size_t first = out.size();
  for (uint32_t i = length; i > 0;) {
    const Match step = step_[i];
    i -= step.length;
    out.push_back(step.length == 1 ? literal_token(data_[start + i])
                                   : match_token(static_cast<int>(step.length),
                                                 static_cast<int>(step.distance)));
  }
  std::reverse(out.begin() + static_cast<long>(first), out.end());
}

bool OptimalParser::fill(std::vector<Token>& out, size_t max_tokens) {
  const uint32_t size = static_cast<uint32_t>(data_.size());
  if (pos_ >= size) return false;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(max_tokens, size - pos_));
  find_matches(pos_, length);
  std::vector<Token> trial;
  greedy_parse(pos_, length, trial);
  for (int pass = 0; pass < kPasses; ++pass) {
    const Costs costs = costs_of(trial);
    trial.clear();
    cheapest_parse(pos_, length, costs, trial);
  }
  out.insert(out.end(), trial.begin(), trial.end());
  pos_ += length;
  return pos_ < size;
}

}  // namespace ruvedi::pack
