// The conformance vectors: archives written by an independent implementation
// of the format. Testing each one must report every entry OK, in archive
// order, with the sizes its SHA256SUMS.md lists; the garbled vector needs its
// password and is refused entry by entry without it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/extraction_text.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

struct VectorEntry {
  uint64_t size;
  std::string name;  // as the program shows it: '\' between directories
};
struct Vector {
  std::string file;
  std::vector<VectorEntry> entries;
};

// "## 01-stored.vek" opens a vector; "    <sha256>  <size>  <name>" lines list its entries.
std::vector<Vector> read_vector_list() {
  std::ifstream in(vectors_dir() / "SHA256SUMS.md");
  std::vector<Vector> vectors;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      vectors.push_back({line.substr(3), {}});
    } else if (line.rfind("    ", 0) == 0 && !vectors.empty()) {
      std::istringstream fields(line);
      std::string sha;
      VectorEntry entry;
      fields >> sha >> entry.size >> entry.name;
      for (char& c : entry.name) {
        if (c == '/') c = '\\';
      }
      vectors.back().entries.push_back(entry);
    }
  }
  return vectors;
}

std::string heading(const fs::path& file) {
  std::string dos_path = file.string();
  for (char& c : dos_path) {
    if (c == '/') c = '\\';
  }
  return banner(file.filename().string()) + "Processing archive: " + dos_path + "\n" +
         "Archive date      : 2003-01-31 12:34:56\n" + "conformance vector\n";
}

TEST(ConformanceVectors, EveryEntryTestsOk) {
  std::vector<Vector> vectors = read_vector_list();
  ASSERT_FALSE(vectors.empty());
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.file);
    fs::path file = vectors_dir() / vector.file;
    std::string expected = heading(file);
    for (const VectorEntry& entry : vector.entries) expected += "Testing " + entry.name + "\n" + byte_count(entry.size) + "OK   \n";
    expected += count_line(static_cast<int>(vector.entries.size()));

    RunResult r = run_host(file, {"-tigSecret-42"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST(ConformanceVectors, GarbledVectorIsRefusedWithoutThePassword) {
  for (const Vector& vector : read_vector_list()) {
    if (vector.file != "05-garbled.vek") continue;
    fs::path file = vectors_dir() / vector.file;
    std::string expected = heading(file);
    for (const VectorEntry& entry : vector.entries) expected += "File is encrypted, Skipped " + entry.name + "\n";
    expected += count_line(0);
    RunResult r = run_host(file, {"-t"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 0);
    return;
  }
  FAIL() << "05-garbled.vek is not listed";
}

}  // namespace
}  // namespace ruvedi::test
