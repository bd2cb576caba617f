// Length-limited Huffman code lengths and canonical codes (see huffman_lengths.h).
//
// The lengths come from a plain Huffman tree built by the two-queue method over
// the used symbols sorted by frequency. When the tree is deeper than allowed,
// the overlong codes are cut to the maximum and the code space they overfill
// is paid back by moving codes down one level at a time, each move of one code
// from length L to L + 1 freeing 2^(max - L - 1) units; then the lengths are
// handed out again, shortest to the most frequent symbols. The result is
// always a complete code, which the decoder insists on.
#include "pack/compressor/huffman_lengths.h"

#include <algorithm>
#include <numeric>

namespace ruvedi::pack {

namespace {

// Depth of each leaf in a Huffman tree over frequencies sorted ascending.
// Two queues: the sorted leaves and the internal nodes, which are made in
// ascending order of weight, so the two smallest are always at their fronts.
std::vector<int> huffman_depths(const std::vector<uint64_t>& sorted_weights) {
  const size_t leaf_count = sorted_weights.size();
  std::vector<uint64_t> node_weight;
  std::vector<size_t> parent(leaf_count + leaf_count - 1);  // leaves, then nodes
  node_weight.reserve(leaf_count - 1);
  size_t next_leaf = 0;
  size_t next_node = 0;
  auto take_smallest = [&]() -> size_t {
    if (next_leaf < leaf_count &&
        (next_node >= node_weight.size() || sorted_weights[next_leaf] <= node_weight[next_node])) {
      return next_leaf++;
    }
    return leaf_count + next_node++;
  };
  auto weight_of = [&](size_t index) {
    return index < leaf_count ? sorted_weights[index] : node_weight[index - leaf_count];
  };
  for (size_t made = 0; made + 1 < leaf_count; ++made) {
    const size_t a = take_smallest();
    const size_t b = take_smallest();
    const size_t node = leaf_count + node_weight.size();
    node_weight.push_back(weight_of(a) + weight_of(b));
    parent[a] = node;
    parent[b] = node;
  }
  // Nodes are made in order, so each node's parent comes after it: walk down
  // from the root (the last node, depth 0).
  const size_t total = leaf_count + node_weight.size();
  std::vector<int> depth(total, 0);
  for (size_t index = total - 1; index-- > 0;) depth[index] = depth[parent[index]] + 1;
  depth.resize(leaf_count);
  return depth;
}

}  // namespace

std::vector<uint8_t> huffman_code_lengths(std::span<const uint32_t> frequencies, int max_length) {
  std::vector<uint8_t> lengths(frequencies.size(), 0);
  // Used symbols by ascending frequency, ties by symbol: one plain sort of
  // (frequency, symbol) keys, as blocks are sized again and again while the
  // splitter looks for cuts.
  std::vector<uint64_t> keys;
  for (uint32_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    if (frequencies[symbol] > 0) keys.push_back(uint64_t{frequencies[symbol]} << 32 | symbol);
  }
  if (keys.empty()) return lengths;
  if (keys.size() == 1) {
    lengths[static_cast<uint32_t>(keys[0])] = 1;
    return lengths;
  }
  std::sort(keys.begin(), keys.end());
  std::vector<uint32_t> used(keys.size());
  std::vector<uint64_t> weights(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    used[i] = static_cast<uint32_t>(keys[i]);
    weights[i] = keys[i] >> 32;
  }
  const std::vector<int> depth = huffman_depths(weights);

  // Number of codes of each length, overlong ones cut to max_length.
  std::vector<uint32_t> count(static_cast<size_t>(max_length) + 1, 0);
  for (int d : depth) ++count[static_cast<size_t>(std::min(d, max_length))];

  // Code space used, in units of the longest code; 2^max_length when complete.
  uint64_t space = 0;
  for (int length = 1; length <= max_length; ++length) {
    space += uint64_t{count[static_cast<size_t>(length)]} << (max_length - length);
  }
  const uint64_t full = uint64_t{1} << max_length;
  while (space > full) {
    // Turn one longest code and one shorter code into two codes one level
    // below the shorter one: frees exactly one unit per round.
    --count[static_cast<size_t>(max_length)];
    for (int length = max_length - 1; length > 0; --length) {
      if (count[static_cast<size_t>(length)] > 0) {
        --count[static_cast<size_t>(length)];
        count[static_cast<size_t>(length) + 1] += 2;
        break;
      }
    }
    --space;
  }

  // The most frequent symbols (at the end of `used`) take the shortest codes.
  size_t next = used.size();
  for (int length = 1; length <= max_length; ++length) {
    for (uint32_t n = count[static_cast<size_t>(length)]; n > 0; --n) {
      lengths[used[--next]] = static_cast<uint8_t>(length);
    }
  }
  return lengths;
}

std::vector<uint16_t> canonical_codes(std::span<const uint8_t> lengths) {
  constexpr int kLongest = 32;
  uint32_t count[kLongest + 1] = {};
  for (uint8_t length : lengths) ++count[length];
  count[0] = 0;
  uint32_t next_code[kLongest + 2] = {};
  for (int length = 1; length <= kLongest; ++length) {
    next_code[length + 1] = (next_code[length] + count[length]) << 1;
  }
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = static_cast<uint16_t>(next_code[lengths[symbol]]++);
  }
  return codes;
}

}  // namespace ruvedi::pack
