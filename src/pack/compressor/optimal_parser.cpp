// Cheapest-path LZ77 parsing (see optimal_parser.h).
//
// For a stretch of n bytes, cost_[i] is the fewest bits that code its first
// i bytes, and step_[i] the last step of that path (length 1 for a literal).
// Offsets are visited in order; from each, a literal and the lengths of the
// matches kept there relax the offsets they reach. The matches of an offset
// come by increasing length, and a match also serves every shorter length,
// so length L is tried once, through the first match at least L long.
//
// Where the time goes, and what keeps it bounded on every kind of input:
//  - the tree walks, one per position (see match_trees.h), at most kMaxDepth
//    nodes each, ended by a match of kNiceLength bytes; positions inside such
//    a match are entered in the trees but not searched;
//  - the lengths tried in each pass. Only the four longest matches of an
//    offset are kept: the shorter ones, which lie nearer, rarely pay once
//    those are there, and pricing each would cost a loop per match. And
//    lengths that end well short of the farthest point an earlier offset's
//    match reaches are not tried: that longer match reaches them too, and
//    in repetitive data nearly every offset inside it would otherwise try
//    nearly every length again.
#include "pack/compressor/optimal_parser.h"

#include <algorithm>

#include "pack/compressor/huffman_lengths.h"

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kMaxDepth = 48;  // tree nodes visited per position
// A match this long is taken as found: the walk stops, and the positions it
// covers are entered in the trees but not searched (long runs would
// otherwise cost 256 steps per byte and gain nothing).
constexpr uint32_t kNiceLength = 192;
constexpr uint32_t kMatchesKept = 4;  // the longest matches of each offset
// The lengths tried from an offset are those that end no more than this
// many bytes before the farthest end of an earlier offset's match, or past it.
constexpr uint32_t kReachSlack = 32;
constexpr int kPasses = 2;  // cheapest-path passes after the greedy one
constexpr uint32_t kUnreached = UINT32_MAX;
// A step packs its length (1..256) below its distance.
constexpr uint32_t kStepLengthBits = 9;
constexpr uint32_t kStepLengthMask = (1u << kStepLengthBits) - 1;

}  // namespace

OptimalParser::OptimalParser(std::span<const uint8_t> data, uint32_t start)
    : data_(data), trees_(data, kMaxDepth, kNiceLength), pos_(start) {
  for (uint32_t pos = 0; pos < start; ++pos) trees_.advance(pos, nullptr);
}

void OptimalParser::find_matches(uint32_t start, uint32_t length) {
  matches_.clear();
  match_start_.resize(length + 1);
  uint32_t skip_until = start;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t pos = start + i;
    match_start_[i] = static_cast<uint32_t>(matches_.size());
    if (pos < skip_until) {
      trees_.advance(pos, nullptr);
      continue;
    }
    const uint32_t count = trees_.advance_into(pos, found_);
    // The trees see the whole input; this stretch ends at start + length.
    const uint32_t room = length - i;
    uint32_t usable = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t cut = std::min(found_[k].length, room);
      if (cut < kMinMatch || (usable > 0 && cut <= found_[usable - 1].length)) break;
      found_[usable++] = {cut, found_[k].distance};
    }
    for (uint32_t k = usable > kMatchesKept ? usable - kMatchesKept : 0; k < usable; ++k) {
      matches_.push_back(found_[k]);
    }
    if (usable > 0 && found_[usable - 1].length >= kNiceLength) {
      skip_until = pos + found_[usable - 1].length;
    }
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
  step_.resize(length + 1);  // written wherever cost_ is
  uint32_t* const cost = cost_.data();
  uint32_t* const step = step_.data();
  const uint8_t* const bytes = data_.data() + start;
  const Match* const matches = matches_.data();
  const uint32_t* const match_start = match_start_.data();
  const uint32_t* const length_cost = costs.symbol + format::kLiteralCount - kMinMatch;
  // A position symbol's code and its extra bits together.
  uint32_t position_cost[format::kPositionSymbols];
  for (int symbol = 0; symbol < format::kPositionSymbols; ++symbol) {
    position_cost[symbol] = costs.position[symbol] + (symbol > 1 ? symbol - 1 : 0);
  }
  cost[0] = 0;
  uint32_t reach = 0;  // the farthest end of a match from the offsets so far
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t here = cost[i];
    // Invariant: every offset up to i has been reached (a literal always can).
    const uint32_t literal = here + costs.symbol[bytes[i]];
    if (literal < cost[i + 1]) {
      cost[i + 1] = literal;
      step[i + 1] = 1;
    }
    const uint32_t first = match_start[i];
    const uint32_t end = match_start[i + 1];
    if (first == end) continue;
    uint32_t shorter = kMinMatch - 1;  // lengths up to this one are not tried
    if (reach > i + kMinMatch + kReachSlack) shorter = reach - kReachSlack - i - 1;
    reach = std::max(reach, i + matches[end - 1].length);
    for (uint32_t m = first; m < end; ++m) {
      const Match match = matches[m];
      const uint32_t base = here + position_cost[position_symbol(match.distance - 1)];
      // Without branches, so that the compiler can relax several lengths a
      // step: each offset i + l keeps the cheaper of what it has and this.
      // (The three arrays never overlap, which the compiler must be told.)
      uint32_t* __restrict const reached_cost = cost + i;
      uint32_t* __restrict const reached_step = step + i;
      const uint32_t* __restrict const priced_length = length_cost;
      const uint32_t packed_distance = match.distance << kStepLengthBits;
      for (size_t l = shorter + 1; l <= match.length; ++l) {
        const uint32_t total = base + priced_length[l];
        const bool cheaper = total < reached_cost[l];
        reached_cost[l] = cheaper ? total : reached_cost[l];
        reached_step[l] = cheaper ? (static_cast<uint32_t>(l) | packed_distance) : reached_step[l];
      }
      shorter = std::max(shorter, match.length);
    }
  }
  // Walk back from the end, then put the steps in order.
  const size_t first = out.size();
  for (uint32_t i = length; i > 0;) {
    const Match taken = {step[i] & kStepLengthMask, step[i] >> kStepLengthBits};
    i -= taken.length;
    out.push_back(taken.length == 1 ? literal_token(bytes[i])
                                    : match_token(static_cast<int>(taken.length),
                                                  static_cast<int>(taken.distance)));
  }
  std::reverse(out.begin() + static_cast<long>(first), out.end());
}

bool OptimalParser::fill(std::vector<Token>& out, size_t max_bytes) {
  const uint32_t size = static_cast<uint32_t>(data_.size());
  if (pos_ >= size) return false;
  // Stretches of equal length, so the last one is not a sliver.
  const size_t left = size - pos_;
  const size_t stretches = (left + max_bytes - 1) / max_bytes;
  const uint32_t length = static_cast<uint32_t>((left + stretches - 1) / stretches);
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
