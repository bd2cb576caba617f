// The conformance vectors (tests/data/vectors): archives written by an
// independent implementation of the format. Testing each one must report
// every entry OK, in archive order, with the sizes its SHA256SUMS.md lists;
// extracting it must give every file the SHA-256 listed there; the garbled
// vector needs its password and is refused entry by entry without it. Each
// holds for ruvedi-host reading the vector file and for each stub (the other
// machine's under qemu-user, the Windows stub under wine) with the vector's
// archive appended; and every command prints the same and extracts the same
// tree in a stub as in ruvedi-host reading the stub's own file. The Windows
// stub shows its own path as wine names it, and writes text entries with
// CR LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_entries.h"
#include "support/both_programs.h"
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

std::string processing_line(ProgramKind kind, const fs::path& file) {
  return "Processing archive: " + (kind == ProgramKind::WindowsStub ? wine_spelling(file) : dos_spelling(file)) + "\n";
}

std::string heading(ProgramKind kind, const fs::path& file) {
  return banner(file.filename().string()) + processing_line(kind, file) + "Archive date      : 2003-01-31 12:34:56\n" +
         "conformance vector\n";
}

class ConformanceVectors : public ::testing::TestWithParam<ProgramKind> {
 protected:
  // The vector as the program reads it: the vector file itself for
  // ruvedi-host; for a stub, a self-extracting file of the stub and the
  // vector's archive (which begins at offset 14000), of the same name.
  fs::path program_for(const std::string& vector_file) {
    fs::path vector = vectors_dir() / vector_file;
    if (GetParam() == ProgramKind::Host) return vector;
    std::vector<uint8_t> bytes = read_file(vector);
    fs::path program = dir_ / vector_file;
    write_program_file(program, std::span<const uint8_t>(bytes).subspan(14000), GetParam());
    return program;
  }
  RunResult run_vector(const fs::path& program, const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_program(GetParam(), program, args, options);
  }
  TempDir dir_;
};

TEST_P(ConformanceVectors, EveryEntryTestsOk) {
  std::vector<Vector> vectors = read_vector_list();
  ASSERT_FALSE(vectors.empty());
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.file);
    fs::path file = program_for(vector.file);
    std::string expected = heading(GetParam(), file);
    for (const VectorEntry& entry : vector.entries) expected += "Testing " + entry.name + "\n" + byte_count(entry.size) + "OK   \n";
    expected += count_line(static_cast<int>(vector.entries.size()));

    RunResult r = run_vector(file, {"-tigSecret-42"});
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

// The Windows stub writes the entries of odd file types (text) with CR LF
// for their line feeds: the bytes ruvedi-host wrote (checked against the
// index by the Host run), changed so.
bool is_text_entry(const fs::path& vector_file, const VectorEntry& listed) {
  for (const ArchiveEntry& entry : read_archive_entries(read_file(vector_file), 14000)) {
    std::string name = entry.name;
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    if (name == listed.name) return entry.file_type % 2 == 1;
  }
  ADD_FAILURE() << listed.name << " not found in " << vector_file;
  return false;
}

std::vector<uint8_t> with_crlf(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (uint8_t byte : bytes) {
    if (byte == '\n') out.push_back('\r');
    out.push_back(byte);
  }
  return out;
}

TEST_P(ConformanceVectors, EveryEntryExtractsToItsListedBytes) {
  std::vector<Vector> vectors = read_vector_list();
  ASSERT_EQ(vectors.size(), 7u);
  int files = 0;
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.file);
    fs::path file = program_for(vector.file);
    TempDir out;
    RunOptions options;
    options.cwd = out.path();
    RunResult r = run_vector(file, {"-xiygSecret-42"}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    TempDir host_out;
    if (GetParam() == ProgramKind::WindowsStub) {
      RunOptions in_host_out;
      in_host_out.cwd = host_out.path();
      EXPECT_EQ(run_host(file, {"-xiygSecret-42"}, in_host_out).exit_code, 0);
    }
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
      if (GetParam() == ProgramKind::WindowsStub) {
        std::vector<uint8_t> by_host = read_file(host_out / host_name);
        EXPECT_EQ(bytes, is_text_entry(vectors_dir() / vector.file, entry) ? with_crlf(by_host) : by_host);
      } else if (vector.file == "06-foreign.vek" && entry.name == "UNIXTEXT.TXT") {
        EXPECT_EQ(bytes.size(), entry.size);
        EXPECT_EQ(bytes, foreign_text_as_written(vectors_dir() / vector.file, entry));
      } else {
        EXPECT_EQ(bytes.size(), entry.size);
        EXPECT_EQ(sha256_hex(bytes), entry.sha256);
      }
      ++files;
    }
  }
  EXPECT_EQ(files, 31);  // the index's 32 entries but the folder SUB
}

TEST_P(ConformanceVectors, GarbledVectorIsRefusedWithoutThePassword) {
  for (const Vector& vector : read_vector_list()) {
    if (vector.file != "05-garbled.vek") continue;
    fs::path file = program_for(vector.file);
    std::string expected = heading(GetParam(), file);
    for (const VectorEntry& entry : vector.entries) expected += "File is encrypted, Skipped " + entry.name + "\n";
    expected += count_line(0);
    RunResult r = run_vector(file, {"-t"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 0);
    return;
  }
  FAIL() << "05-garbled.vek is not listed";
}

// Everything below root, as '/'-separated names (folders end in '/') with
// each file's bytes.
std::vector<std::pair<std::string, std::string>> tree_with_bytes(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(item.path(), root).string();
    tree.emplace_back(item.is_directory() ? name + "/" : name, item.is_directory() ? "" : read_text(item.path()));
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

TEST_P(ConformanceVectors, EveryCommandPrintsAndExtractsAsRuvediHost) {
  if (GetParam() == ProgramKind::Host) GTEST_SKIP() << "ruvedi-host is what the stubs are compared with";
  const std::vector<std::vector<std::string>> commands = {
      {"-l"},
      {"-v"},
      {"-t"},
      {"-t", "-gSecret-42"},
      {"-t", "-gwrong"},
      {"-xy", "-gSecret-42"},
      {"-ey", "-gSecret-42"},
      {"-xy", "-gSecret-42", "out/", "*.TXT"},
      {"-xpy", "-gSecret-42", "SUB\\*.*"},
      {"-y"},
  };
  for (const Vector& vector : read_vector_list()) {
    fs::path program = program_for(vector.file);
    for (const std::vector<std::string>& args : commands) {
      std::string line;
      for (const std::string& arg : args) line += " " + arg;
      SCOPED_TRACE(vector.file + line);
      TempDir by_stub;
      TempDir by_host;
      RunOptions in_stub_folder;
      in_stub_folder.cwd = by_stub.path();
      RunOptions in_host_folder;
      in_host_folder.cwd = by_host.path();
      RunResult stub = run_vector(program, args, in_stub_folder);
      RunResult host = run_host(program, args, in_host_folder);
      std::string expected = host.out;
      const std::string host_line = processing_line(ProgramKind::Host, program);
      if (size_t at = expected.find(host_line); at != std::string::npos)
        expected.replace(at, host_line.size(), processing_line(GetParam(), program));
      EXPECT_EQ(stub.out, expected);
      EXPECT_EQ(stub.err, host.err);
      EXPECT_EQ(stub.exit_code, host.exit_code);
      // The Windows stub's text files have CR LF (EveryEntryExtractsToItsListedBytes).
      if (GetParam() != ProgramKind::WindowsStub)
        EXPECT_EQ(tree_with_bytes(by_stub.path()), tree_with_bytes(by_host.path()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ConformanceVectors, kEveryProgram, program_kind_name);

}  // namespace
}  // namespace ruvedi::test
