// The t command as a user sees it: one "Testing" line per entry, the byte
// count, the progress displays (each overwriting the last) and the verdict,
// the count line, and the error line after damaged entries; garbled entries
// refused without a password. Every output is compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "pack/compressor/compressor.h"
#include "pack/output/archive_writer.h"
#include "support/extraction_text.h"
#include "support/sample_data.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

const std::string kZero = "   0%\b\b\b\b\b";
const std::string kHundred = " 100%\b\b\b\b\b";

FixtureEntry entry(const std::string& name, std::vector<uint8_t> data, bool compress = false) {
  FixtureEntry e{file_header(name), std::move(data), compress, {}};
  return e;
}

class TestCommand : public ::testing::Test {
 protected:
  fs::path program(const std::vector<FixtureEntry>& entries) {
    write_file(file_, program_file_with(build_archive(main_header(), entries)));
    return file_;
  }
  // An archive written header by header, for entries whose fields the
  // fixture builder would compute.
  fs::path program_raw(const std::vector<std::pair<pack::HeaderFields, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> archive;
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main_header());
    for (const auto& [header, data] : entries) {
      writer.write_file_header(header);
      writer.write_data(data);
    }
    writer.write_end_marker();
    write_file(file_, program_file_with(archive));
    return file_;
  }
  std::string prelude() const { return run_preamble(file_); }

  TempDir dir_;
  fs::path file_ = dir_ / "TESTS.RUN";
};

TEST_F(TestCommand, StoredEntriesShowADisplayPerChunk) {
  // 60000 bytes come in chunks of 26624, 26624 and 6752.
  program({entry("DATA.BIN", random_bytes(60000, 1)), entry("SMALL.TXT", bytes_of("small"))});
  RunResult r = run_host(file_, {"-t"});
  EXPECT_EQ(r.out, prelude() + "Testing DATA.BIN\n" + byte_count(60000) + kZero + "  44%\b\b\b\b\b" +
                       "  88%\b\b\b\b\b" + kHundred + "OK   \n" + "Testing SMALL.TXT\n" + byte_count(5) + kZero +
                       kHundred + "OK   \n" + count_line(2));
  EXPECT_EQ(r.exit_code, 0);

  RunResult quiet = run_host(file_, {"-ti"});
  EXPECT_EQ(quiet.out, prelude() + "Testing DATA.BIN\n" + byte_count(60000) + "OK   \n" + "Testing SMALL.TXT\n" +
                           byte_count(5) + "OK   \n" + count_line(2));
}

TEST_F(TestCommand, CompressedEntriesShowADisplayPerFullWindow) {
  // Only whole windows are shown, before they are written; whatever a match
  // carries past the window's end still rounds to 100 per cent here.
  struct Row {
    size_t size;
    std::string displays;
  } rows[] = {
      {1000, kZero},
      {26623, kZero},
      {26624, kZero + kHundred},
      {26625, kZero + kHundred},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    program({entry("PACKED.BIN", random_bytes(row.size, 2), true)});
    RunResult r = run_host(file_, {"-t"});
    EXPECT_EQ(r.out, prelude() + "Testing PACKED.BIN\n" + byte_count(row.size) + row.displays + "OK   \n" +
                         count_line(1));
  }
}

TEST_F(TestCommand, EntriesWithoutData) {
  // A compressed entry of 0 bytes still takes its two data bytes (and shows
  // 0 per cent); a directory entry decodes nothing and shows nothing. Either
  // passes only when its CRC is 0.
  struct Row {
    const char* what;
    uint8_t method;
    uint8_t file_type;
    std::vector<uint8_t> data;
    uint32_t crc;
    std::string line;
  } rows[] = {
      {"stored", 0, format::kTypeBinary, {}, 0, kZero + "OK   \n"},
      {"compressed", 1, format::kTypeBinary, {0xAB, 0xCD}, 0, kZero + "OK   \n"},
      {"compressed, CRC not 0", 1, format::kTypeBinary, {0xAB, 0xCD}, 1, kZero + "Data error!\n"},
      {"directory", 0, format::kTypeDirectory, {}, 0, "OK   \n"},
      {"directory, CRC not 0", 0, format::kTypeDirectory, {}, 0x12345678, "Data error!\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pack::HeaderFields h = file_header("NOTHING");
    h.method = row.method;
    h.file_type = row.file_type;
    h.compressed_size = static_cast<uint32_t>(row.data.size());
    h.original_size = 0;
    h.file_crc = row.crc;
    pack::HeaderFields next = file_header("NEXT.TXT");
    next.compressed_size = next.original_size = 4;
    next.file_crc = crc32_of(bytes_of("next"));
    program_raw({{h, row.data}, {next, bytes_of("next")}});
    RunResult r = run_host(file_, {"-t"});
    bool failed = row.line.find("Data error!") != std::string::npos;
    EXPECT_EQ(r.out, prelude() + "Testing NOTHING\n" + byte_count(0) + row.line + "Testing NEXT.TXT\n" + byte_count(4) +
                         kZero + kHundred + "OK   \n" + count_line(2) + (failed ? errors_line(1) : ""));
    EXPECT_EQ(r.exit_code, failed ? 1 : 0);
  }
}

TEST_F(TestCommand, DamagedEntriesAreCountedAndReportedAtTheEnd) {
  // Entries whose data does not match their CRC, stored and compressed, among good ones.
  auto make = [](const std::string& name, const std::vector<uint8_t>& data, bool compress, bool damaged) {
    pack::HeaderFields h = file_header(name);
    std::vector<uint8_t> stored = compress ? pack::compress(data) : data;
    h.method = compress ? 1 : 0;
    h.compressed_size = static_cast<uint32_t>(stored.size());
    h.original_size = static_cast<uint32_t>(data.size());
    h.file_crc = crc32_of(data) ^ (damaged ? 0x00800000u : 0);
    return std::pair{h, stored};
  };
  program_raw({make("GOOD1.BIN", random_bytes(3000, 3), false, false), make("BAD1.BIN", random_bytes(3000, 4), true, true),
               make("GOOD2.BIN", random_bytes(40000, 5), true, false), make("BAD2.BIN", random_bytes(10, 6), false, true)});

  RunResult r = run_host(file_, {"-ti"});
  EXPECT_EQ(r.out, prelude() + "Testing GOOD1.BIN\n" + byte_count(3000) + "OK   \n" + "Testing BAD1.BIN\n" +
                       byte_count(3000) + "Data error!\n" + "Testing GOOD2.BIN\n" + byte_count(40000) + "OK   \n" +
                       "Testing BAD2.BIN\n" + byte_count(10) + "Data error!\n" + count_line(4) + errors_line(2));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(TestCommand, GarbledEntriesNeedThePassword) {
  // Stored and compressed, with one- and two-character passwords: without g
  // each is refused and passed over, not counted and no error; with the
  // right password each is decoded from its first character on.
  for (std::string password : {"k", "Pw"}) {
    SCOPED_TRACE(password);
    FixtureEntry stored_garbled = entry("LOCKED.TXT", random_bytes(30000, 7));
    stored_garbled.password = password;
    stored_garbled.header.garble_modifier = 0x9C;
    FixtureEntry packed_garbled = entry("LOCKED.BIN", random_bytes(30000, 7), true);
    packed_garbled.password = password;
    packed_garbled.header.garble_modifier = 0x01;
    program({stored_garbled, entry("OPEN.TXT", bytes_of("open")), packed_garbled});

    RunResult refused = run_host(file_, {"-t"});
    EXPECT_EQ(refused.out, prelude() + "File is encrypted, Skipped LOCKED.TXT\n" + "Testing OPEN.TXT\n" + byte_count(4) +
                               kZero + kHundred + "OK   \n" + "File is encrypted, Skipped LOCKED.BIN\n" + count_line(1));
    EXPECT_EQ(refused.exit_code, 0);

    RunResult opened = run_host(file_, {"-tig" + password});
    EXPECT_EQ(opened.out, prelude() + "Testing LOCKED.TXT\n" + byte_count(30000) + "OK   \n" + "Testing OPEN.TXT\n" +
                              byte_count(4) + "OK   \n" + "Testing LOCKED.BIN\n" + byte_count(30000) + "OK   \n" +
                              count_line(3));
    EXPECT_EQ(opened.exit_code, 0);
  }
}

}  // namespace
}  // namespace ruvedi::test
