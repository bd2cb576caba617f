// Lazy LZ77 parsing over the hash chains (see lz77_matcher.h).
#include "pack/compressor/lz77_matcher.h"

#include <algorithm>

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kMaxMatch = format::kMaxMatch;
// A 3-byte match farther back than this costs about as much as three
// literals (its position alone takes a code and up to 14 extra bits), so it
// is not taken.
constexpr uint32_t kTooFarForMinMatch = 4096;

}  // namespace

Lz77Matcher::Settings Lz77Matcher::settings_for(int level) {
  if (level <= 2) return {64, 8, 128, 32};
  return {24, 8, 64, 8};
}

// The history goes into the chains on the way to the first position, as the
// parse itself would enter it.
Lz77Matcher::Lz77Matcher(std::span<const uint8_t> data, int level, uint32_t start)
    : data_(data), settings_(settings_for(level)), chains_(data, 4), pos_(start) {}

uint32_t Lz77Matcher::limit_at(uint32_t pos) const {
  return static_cast<uint32_t>(std::min<size_t>(kMaxMatch, data_.size() - pos));
}

Match Lz77Matcher::search(uint32_t pos, uint32_t longer_than, uint32_t chain) {
  const Match match =
      chains_.longest(pos, limit_at(pos), longer_than, chain, settings_.nice_length);
  if (match.length == kMinMatch && match.distance > kTooFarForMinMatch) return {0, 0};
  return match;
}

bool Lz77Matcher::fill(std::vector<Token>& out, size_t max_tokens) {
  const uint32_t size = static_cast<uint32_t>(data_.size());
  // Each round emits at most one token, so the check at its top suffices.
  while (pos_ < size) {
    if (out.size() >= max_tokens) return true;
    while (inserted_ < pos_) chains_.insert(inserted_++);
    Match match{0, 0};
    if (pending_match_.length < settings_.lazy_length) {
      uint32_t chain = settings_.max_chain;
      if (pending_match_.length >= settings_.good_length) chain >>= 2;
      match = search(pos_, pending_match_.length, chain);
    }
    if (pending_ && pending_match_.length >= kMinMatch && match.length == 0) {
      // The match at pos_ - 1 stands: nothing longer starts one byte later.
      out.push_back(match_token(static_cast<int>(pending_match_.length),
                                static_cast<int>(pending_match_.distance)));
      pos_ = pos_ - 1 + pending_match_.length;
      pending_ = false;
      pending_match_ = {0, 0};
      continue;
    }
    if (pending_) out.push_back(literal_token(data_[pos_ - 1]));
    pending_ = true;
    pending_match_ = match;
    ++pos_;
  }
  if (pending_) {
    // Only a literal can be left: no match starts in the last two bytes.
    if (out.size() >= max_tokens) return true;
    out.push_back(literal_token(data_[pos_ - 1]));
    pending_ = false;
  }
  return false;
}

}  // namespace ruvedi::pack
