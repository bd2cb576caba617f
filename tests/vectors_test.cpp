// The conformance vectors (tests/data/vectors): archives written by an
// independent implementation of the format. Testing each one must report
// every entry OK, in archive order, with the sizes its SHA256SUMS.md lists;
// extracting it must give every file the SHA-256 listed there; the garbled
// vector needs its password and is refused entry by entry without it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_entries.h"
#include "support/extraction_text.h"
#include "support/reference_decoder.h"
#include "support/sha256.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

struct VectorEntry {
  std::string sha256;  // of the bytes as stored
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
      VectorEntry entry;
      fields >> entry.sha256 >> entry.size >> entry.name;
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

// The one text entry from another host (06's UNIXTEXT.TXT) is written with
// bit 7 of every byte cleared, while the index lists the bytes as stored: they
// come from the reference decoder, checked against the index, and are then
// cleared the same way.
std::vector<uint8_t> foreign_text_as_written(const fs::path& vector_file, const VectorEntry& listed) {
  for (const ArchiveEntry& entry : read_archive_entries(read_file(vector_file), 14000)) {
    if (entry.name != listed.name) continue;
    EXPECT_EQ(entry.file_type, 1);
    EXPECT_NE(entry.host_os, 0);
    ReferenceResult decoded = reference_decode(entry.data, entry.original_size);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(sha256_hex(decoded.bytes), listed.sha256);
    for (uint8_t& byte : decoded.bytes) byte &= 0x7F;
    return decoded.bytes;
  }
  ADD_FAILURE() << listed.name << " not found in " << vector_file;
  return {};
}

TEST(ConformanceVectors, EveryEntryExtractsToItsListedBytes) {
  std::vector<Vector> vectors = read_vector_list();
  ASSERT_EQ(vectors.size(), 7u);
  int files = 0;
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.file);
    fs::path file = vectors_dir() / vector.file;
    TempDir out;
    RunOptions options;
    options.cwd = out.path();
    RunResult r = run_host(file, {"-xiygSecret-42"}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const VectorEntry& entry : vector.entries) {
      SCOPED_TRACE(entry.name);
      std::string host_name = entry.name;
      for (char& c : host_name) {
        if (c == '\\') c = '/';
      }
      const fs::path extracted = out / host_name;
      if (fs::is_directory(extracted)) {
        EXPECT_EQ(entry.size, 0u);
        continue;
      }
      std::vector<uint8_t> bytes = read_file(extracted);
      EXPECT_EQ(bytes.size(), entry.size);
      if (vector.file == "06-foreign.vek" && entry.name == "UNIXTEXT.TXT") {
        EXPECT_EQ(bytes, foreign_text_as_written(file, entry));
      } else {
        EXPECT_EQ(sha256_hex(bytes), entry.sha256);
      }
      ++files;
    }
  }
  EXPECT_EQ(files, 31);  // the index's 32 entries but the folder SUB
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
