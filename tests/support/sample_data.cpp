/*
 * Both generators draw from std::mt19937 seeded with the caller's seed and consume draws in a
 * fixed order per byte or word, so the output depends only on size and seed.
 */
#include "support/sample_data.h"

#include <iterator>
#include <random>
#include <string>

namespace ruvedi::test {

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  // Each byte takes bits 24..31 of one 32-bit draw.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() >> 24);
  return bytes;
}

std::vector<uint8_t> text_bytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {
      "the",     "archive", "window",  "of",     "entry",    "data",   "code",   "length",
      "a",       "block",   "symbol",  "and",    "position", "match",  "to",     "in",
      "decoder", "bits",    "header",  "file",   "compressed", "table", "is",   "with",
      "stored",  "original", "size",   "for",    "each",     "byte",   "value",  "tree"};
  std::mt19937 generator(seed);
  std::string text;
  while (text.size() < size) {
    text += kWords[generator() % std::size(kWords)];
    // About one word in 20 ends a sentence with a line break, one in 20 takes a comma, and the
    // rest a space.
    const uint32_t roll = generator() % 20;
    text += roll == 0 ? ".\n" : roll == 1 ? ", " : " ";
  }
  // The last word or separator usually runs past size, so the text is cut, possibly mid-word.
  text.resize(size);
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace ruvedi::test
