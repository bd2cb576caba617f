// Finding the archive in the program file and reading its header blocks, end
// to end through the listing: the scan window 14000..24999, false header ids,
// the size and CRC checks, names and comments (cut, bit 7, separators,
// malformed headers), extended headers, the end marker, and every way a
// damaged file ends the run. Also the text form of a DOS date-time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/header_reader.h"
#include "pack/output/sfx_layout.h"
#include "support/damaged_blocks.h"
#include "support/listing_text.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {


constexpr uint32_t kTime = 0x1AAC528F;  // 1993-05-12 10:20:30
constexpr char kDate[] = "93-05-12 10:20:30";

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The numbers after the name column of a listing line.
std::string numbers(unsigned long original, unsigned long compressed, const char* ratio, uint32_t crc,
                    const char* attributes, const char* tpmg, const char* date = kDate) {
  char text[160];
  std::snprintf(text, sizeof text, "%10lu %10lu %s %s %08lX %4s %s\n", original, compressed, ratio, date,
                static_cast<unsigned long>(crc), attributes, tpmg);
  return text;
}

std::string totals(int count, unsigned long original, unsigned long compressed, const char* ratio) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %5d files %10lu %10lu %s\n", kTotalsRule, count, original, compressed,
                ratio);
  return text;
}

std::string name_column(const std::string& short_name) {
  if (short_name.size() > 12) return short_name + "\n             ";
  return short_name + std::string(13 - short_name.size(), ' ');
}

// The reference archive: two stored entries.
Bytes reference_archive() {
  std::vector<FixtureEntry> entries(2);
  entries[0].header = file_header("A.TXT", kTime);
  entries[0].data = bytes_of("hello");
  entries[1].header = file_header("SUB\\B.TXT", kTime);
  entries[1].data = bytes_of("world!");
  return build_archive(main_header(), entries);
}

std::string reference_listing() {
  return std::string(kBriefHeadings) + name_column("A.TXT") +
         numbers(5, 5, "1.000", crc32_of(bytes_of("hello")), "A--W", "B 0 ") + name_column("B.TXT") +
         numbers(6, 6, "1.000", crc32_of(bytes_of("world!")), "A--W", "B+0 ") +
         totals(2, 11, 11, "1.000");
}

// A program file: zero bytes, with the given pieces placed at their offsets.
Bytes program_bytes(size_t size, const std::vector<std::pair<size_t, Bytes>>& pieces) {
  Bytes file(size, 0);
  for (const auto& [offset, bytes] : pieces) {
    if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(offset));
  }
  return file;
}

class HeaderReader : public ::testing::Test {
 protected:
  RunResult list(const Bytes& file, const std::string& command = "-l") {
    write_file(program_, file);
    RunResult r = run_host(program_, {command});
    EXPECT_EQ(r.err, "");  // the program writes nothing to standard error
    return r;
  }
  // Banner and "Processing archive:" only: what comes before the archive date.
  std::string opening() const {
    return banner("PROG.EXE") + "Processing archive: " + dos_spelling(program_) + "\n";
  }
  std::string start(const std::string& comment = {}) const { return run_preamble(program_, comment); }

  TempDir dir_;
  fs::path program_ = dir_ / "PROG.EXE";
};

TEST_F(HeaderReader, ArchiveFoundAnywhereInTheWindow) {
  const Bytes archive = reference_archive();
  const Bytes false_size{0x60, 0xEA, 0x29, 0x0A};                            // n = 2601
  const Bytes false_crc = Bytes{0x60, 0xEA, 0x05, 0x00, 1, 2, 3, 4, 5, 0, 0, 0, 0};  // CRC is not 0
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"at the start of the window", program_bytes(14000, {{14000, archive}})},
      {"after filler", program_bytes(14000, {{20000, archive}})},
      {"id at the last position", program_bytes(14000, {{24999, archive}})},
      {"after a false id with a size above 2600", program_bytes(14000, {{14000, false_size}, {14100, archive}})},
      {"after a false id whose CRC differs", program_bytes(14000, {{14000, false_crc}, {14100, archive}})},
      {"after a false id at 24990", program_bytes(14000, {{24990, false_crc}, {24999, archive}})},
      // The scan restarts at the byte after a rejected id, so overlaps do not hide it.
      {"overlapping a false id's size", program_bytes(14000, {{14000, Bytes{0x60, 0xEA}}, {14002, archive}})},
      {"inside a false id's header bytes", program_bytes(14000, {{14000, Bytes{0x60, 0xEA, 0x10, 0x00}}, {14004, archive}})},
      {"after 0x60 0x60 0xEA", program_bytes(14000, {{14000, Bytes{0x60}}, {14001, archive}})},
      {"after a run of 0x60", program_bytes(14000, {{14000, Bytes(100, 0x60)}, {14100, archive}})},
      {"with ids before the window", program_bytes(14000, {{13000, archive}, {13998, Bytes{0x60, 0xEA}}, {14000, archive}})},
      {"followed by bytes after the end marker", program_bytes(14000, {{14000, archive + Bytes(50000, 0x60)}})},
  };
  for (const auto& c : cases) {
    RunResult r = list(c.file);
    EXPECT_EQ(r.out, start() + reference_listing()) << c.what;
    EXPECT_EQ(r.exit_code, 0) << c.what;
    // The packer's check of what it writes sees the same.
    EXPECT_TRUE(pack::locate_archive_in(c.file)) << c.what;
  }
}

TEST_F(HeaderReader, NoArchiveInTheWindow) {
  const Bytes archive = reference_archive();
  const struct {
    const char* what;
    Bytes file;
    std::string ending;
  } cases[] = {
      // The scan stops at 25001; the main-header read takes two bytes from there.
      {"zeros, 25003 bytes", Bytes(25003, 0), kBadHeader},
      {"zeros, 25002 bytes", Bytes(25002, 0), kCantRead},
      {"zeros, 20000 bytes", Bytes(20000, 0), kCantRead},
      {"shorter than the window's start", Bytes(100, 0), kCantRead},
      {"empty", Bytes{}, kCantRead},
      {"archive only before the window", program_bytes(14000, {{0, archive}, {13000, archive}}), kCantRead},
      {"archive just after the window", program_bytes(14000, {{25000, archive}}), kBadHeader},
      // An end marker followed by four zero bytes passes the candidate test
      // (no header bytes, CRC 0); the main-header read then meets an end marker.
      {"end marker as candidate", program_bytes(14000, {{14000, Bytes{0x60, 0xEA, 0, 0, 0, 0, 0, 0}}, {14100, archive}}),
       kBadHeader},
      // A false id whose candidate test runs past the end of the file.
      {"false id near the end", program_bytes(14000, {{14000, Bytes{0x60, 0xEA, 0x10, 0x00, 1, 2, 3}}}), kCantRead},
      {"false id at the very end", program_bytes(14000, {{14000, Bytes{0x60, 0xEA}}}), kCantRead},
  };
  for (const auto& c : cases) {
    RunResult r = list(c.file);
    EXPECT_EQ(r.out, opening() + c.ending) << c.what;
    EXPECT_EQ(r.exit_code, 1) << c.what;
    // The packer's check of what it writes sees no archive either, but for
    // the end marker that passes as a candidate.
    const bool end_marker = std::string(c.what) == "end marker as candidate";
    EXPECT_EQ(pack::locate_archive_in(c.file), end_marker ? std::optional<size_t>(14000) : std::nullopt)
        << c.what;
  }
}

TEST_F(HeaderReader, BasicHeaderSizeLimit) {
  // A main header of exactly 2600 bytes: first_header_size 255, a long name
  // and a comment that fill it.
  const std::string comment = std::string(2000, 'c') + "\n";
  pack::HeaderFields big_main = main_header(comment);
  big_main.first_header_size = 255;
  big_main.name = std::string(2600 - 255 - 1 - comment.size() - 1, 'N');
  ASSERT_EQ(pack::encode_basic_header(big_main).size(), 2600u);
  std::vector<FixtureEntry> entries(1);
  entries[0].header = file_header("A.TXT", kTime);
  entries[0].data = bytes_of("hello");
  RunResult r = list(program_file_with(build_archive(big_main, entries)));
  EXPECT_EQ(r.out, start(comment) + kBriefHeadings + name_column("A.TXT") +
                       numbers(5, 5, "1.000", crc32_of(bytes_of("hello")), "A--W", "B 0 ") +
                       totals(1, 5, 5, "1.000"));
  EXPECT_EQ(r.exit_code, 0);

  // A file header of 2601 bytes with a matching CRC ends the run.
  pack::HeaderFields huge = file_header("B.TXT", kTime);
  huge.comment = std::string(2601 - 30 - 6 - 1, 'x');
  ASSERT_EQ(pack::encode_basic_header(huge).size(), 2601u);
  Bytes archive;
  pack::ArchiveWriter writer(archive);
  writer.write_main_header(main_header());
  writer.write_stored_entry(entries[0].header, entries[0].data);
  writer.write_file_header(huge);
  writer.write_end_marker();
  r = list(program_file_with(archive));
  EXPECT_EQ(r.out, start() + kBriefHeadings + name_column("A.TXT") +
                       numbers(5, 5, "1.000", crc32_of(bytes_of("hello")), "A--W", "B 0 ") + kBadHeader);
  EXPECT_EQ(r.exit_code, 1);

  // As a main header it is passed over by the scan, which finds the archive behind it.
  pack::HeaderFields huge_main = main_header(std::string(2601 - 30 - 12 - 1, 'x'));
  ASSERT_EQ(pack::encode_basic_header(huge_main).size(), 2601u);
  r = list(program_file_with(pack::encode_header_block(huge_main) + reference_archive()));
  EXPECT_EQ(r.out, start() + reference_listing());
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(HeaderReader, DamagedBlocksEndTheRun) {
  const Bytes hello = bytes_of("hello");
  pack::HeaderFields first = file_header("A.TXT", kTime);
  pack::HeaderFields second = file_header("B.TXT", kTime);
  const std::string first_line =
      std::string(kBriefHeadings) + name_column("A.TXT") + numbers(5, 5, "1.000", crc32_of(hello), "A--W", "B 0 ");

  // Archives whose second entry is damaged in one way.
  auto with_second = [&](const BlockFaults& faults, const Bytes& data, bool end_marker) {
    Bytes archive;
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main_header());
    writer.write_stored_entry(first, hello);
    pack::HeaderFields h = second;
    h.compressed_size = 5;
    h.original_size = 5;
    write_damaged_header(writer, h, faults);
    writer.write_data(data);
    if (end_marker) writer.write_end_marker();
    return program_file_with(archive);
  };
  const std::string second_line = name_column("B.TXT") + numbers(5, 5, "1.000", 0, "A--W", "B 0 ");
  BlockFaults bad_crc;
  bad_crc.crc = 0x12345678;
  BlockFaults bad_id;
  bad_id.id = 0xEA61;
  BlockFaults cut_in_basic;
  cut_in_basic.truncate_to = 20;
  const size_t basic_size = pack::encode_basic_header(second).size();
  BlockFaults cut_in_crc;
  cut_in_crc.truncate_to = 4 + basic_size + 2;
  BlockFaults cut_before_terminator;
  cut_before_terminator.truncate_to = 4 + basic_size + 4 + 1;
  BlockFaults big_size;
  big_size.size = 2601;

  const struct {
    const char* what;
    Bytes file;
    std::string ending;
  } cases[] = {
      {"header CRC differs", with_second(bad_crc, hello, true), kHeaderDataError},
      {"header id differs", with_second(bad_id, hello, true), kBadHeader},
      {"header size above 2600", with_second(big_size, hello, true), kBadHeader},
      {"file ends in a basic header", with_second(cut_in_basic, {}, false), kCantRead},
      {"file ends in a header CRC", with_second(cut_in_crc, {}, false), kCantRead},
      {"file ends before the extended-header end", with_second(cut_before_terminator, {}, false), kCantRead},
      // The second header is good here: it is listed before the run ends.
      {"file ends in entry data", with_second({}, bytes_of("he"), false), second_line + kCantRead},
      {"no end marker", with_second({}, hello, false), second_line + kCantRead},
  };
  for (const auto& c : cases) {
    RunResult r = list(c.file);
    EXPECT_EQ(r.out, start() + first_line + c.ending) << c.what;
    EXPECT_EQ(r.exit_code, 1) << c.what;
  }

  // A damaged main header is passed over by the scan, which takes the first
  // file header as the main header instead; the entry data after it is then
  // no header.
  Bytes archive = reference_archive();
  archive[10] ^= 0xFF;
  RunResult r = list(program_file_with(archive) + Bytes(12000, 0));
  EXPECT_EQ(r.out, start() + kBadHeader);
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(HeaderReader, EndMarkerIsTheLastThingRead) {
  // The file may end right after it; what follows it is not looked at.
  Bytes archive = reference_archive();
  for (const Bytes& after : {Bytes{}, bytes_of("garbage"), Bytes{0x60, 0xEA, 0x29, 0x0A}}) {
    RunResult r = list(program_file_with(archive + after));
    EXPECT_EQ(r.out, start() + reference_listing());
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(HeaderReader, NamesAndCommentsAreCut) {
  const struct {
    const char* what;
    std::string name;
    std::string comment;
    std::string shown_name;
    std::string shown_comment;
  } cases[] = {
      {"name of 511", std::string(511, 'N'), "", std::string(511, 'N'), ""},
      {"name of 600", std::string(600, 'N'), "after\n", std::string(511, 'N'), "after\n"},
      {"name of 600 and a long comment", std::string(500, 'N') + std::string(100, 'M'),
       std::string(1900, 'c') + "\n", std::string(500, 'N') + std::string(11, 'M'), std::string(1900, 'c') + "\n"},
      {"comment of 2047", "A", std::string(2046, 'c') + "\n", "A", std::string(2046, 'c') + "\n"},
      {"comment of 2100", "A", std::string(2100, 'c') + "\n", "A", std::string(2047, 'c')},
  };
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header(c.name, kTime);
    h.comment = c.comment;
    std::vector<FixtureEntry> entries(1);
    entries[0].header = h;
    RunResult r = list(program_file_with(build_archive(main_header(), entries)), "-v");
    std::string name_line = c.shown_name.size() < 12 ? c.shown_name + std::string(12 - c.shown_name.size(), ' ')
                                                     : c.shown_name;
    EXPECT_EQ(r.out, start() + kVerboseHeadings + name_line + "\n" + c.shown_comment + " 6  MS-DOS   " +
                         numbers(0, 0, "0.000", 0, "A--W", "B 0 ") + totals(1, 0, 0, "0.000"))
        << c.what;
  }
}

TEST_F(HeaderReader, ForeignHostsAndSeparators) {
  const struct {
    const char* what;
    uint8_t host_os;
    uint8_t flags;
    std::string name;
    uint16_t name_offset;
    std::string comment;
    std::string shown_name;
    std::string shown_comment;
    std::string brief_name;
    const char* attributes;
    const char* tpmg;
  } cases[] = {
      {"bit 7 kept for MS-DOS", 0, 0, "\xC1" "BC.TXT", 0, "\xE9t\xE9\n", "\xC1" "BC.TXT", "\xE9t\xE9\n",
       "\xC1" "BC.TXT", "A--W", "B 0 "},
      {"bit 7 cleared for UNIX", 2, 0, "\xC1" "BC.TXT", 0, "\xE9t\xE9\n", "ABC.TXT", "iti\n", "ABC.TXT", "", "B 0 "},
      {"bit 7 cleared for code 200", 200, 0, "\xC1" "BC.TXT", 0, "\x8A", "ABC.TXT", "\n", "ABC.TXT", "", "B 0 "},
      {"slashes turned", 0, 0x10, "A/B/C.TXT", 4, "", "A\\B\\C.TXT", "", "C.TXT", "A--W", "B+0 "},
      {"slashes kept without the flag", 0, 0, "A/B/C.TXT", 4, "", "A/B/C.TXT", "", "C.TXT", "A--W", "B+0 "},
      {"0xAF becomes a separator from other hosts", 2, 0x10, "DIR\xAFX.TXT", 4, "", "DIR\\X.TXT", "", "X.TXT", "",
       "B+0 "},
      {"0xAF stays from MS-DOS", 0, 0x10, "DIR\xAFX.TXT", 0, "", "DIR\xAFX.TXT", "", "DIR\xAFX.TXT", "A--W",
       "B 0 "},
      {"name offset 0 keeps the whole name", 0, 0x10, "SUB/A.TXT", 0, "", "SUB\\A.TXT", "", "SUB\\A.TXT", "A--W",
       "B 0 "},
      {"name offset at the end", 0, 0x10, "SUB/", 4, "", "SUB\\", "", "", "A--W", "B+0 "},
      {"name offset beyond the name", 0, 0x10, "SUB/A.TXT", 40, "", "SUB\\A.TXT", "", "", "A--W", "B+0 "},
      {"name offset at the maximum", 0, 0, "A.TXT", 0xFFFF, "", "A.TXT", "", "", "A--W", "B+0 "},
  };
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header("X", kTime);
    h.host_os = c.host_os;
    h.flags = c.flags;
    h.name = c.name;
    h.name_offset = c.name_offset;
    h.comment = c.comment;
    std::vector<FixtureEntry> entries(1);
    entries[0].header = h;
    const Bytes file = program_file_with(build_archive(main_header(), entries));
    const std::string line = numbers(0, 0, "0.000", 0, c.attributes, c.tpmg) + totals(1, 0, 0, "0.000");
    RunResult r = list(file, "-l");
    EXPECT_EQ(r.out, start() + kBriefHeadings + name_column(c.brief_name) + line) << c.what;
    std::string name_line =
        c.shown_name.size() < 12 ? c.shown_name + std::string(12 - c.shown_name.size(), ' ') : c.shown_name;
    const char* host = c.host_os == 0 ? " 6  MS-DOS   " : c.host_os == 2 ? " 6  UNIX     " : " 6  ???      ";
    r = list(file, "-v");
    EXPECT_EQ(r.out, start() + kVerboseHeadings + name_line + "\n" + c.shown_comment + host + line) << c.what;
  }
}

TEST_F(HeaderReader, ArchiveCommentOfAnotherHostLosesBit7) {
  pack::HeaderFields main = main_header("\xC8\xE9llo\n");
  main.host_os = 3;
  RunResult r = list(program_file_with(build_archive(main, {})));
  EXPECT_EQ(r.out, start("Hillo\n") + "     0 file(s)\n");
}

TEST_F(HeaderReader, ExtendedHeadersAndUnusedFlagsChangeNothing) {
  const Bytes hello = bytes_of("hello");
  const Bytes world = bytes_of("world!");
  auto archive_with = [&](const std::vector<Bytes>& extended, uint8_t main_flags, uint8_t file_flags,
                          bool damage_extended_crc) {
    pack::HeaderFields main = main_header();
    main.flags |= main_flags;
    main.extended_headers = extended;
    pack::HeaderFields a = file_header("A.TXT", kTime);
    a.flags |= file_flags;
    a.extended_headers = extended;
    Bytes archive;
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main);
    pack::HeaderFields stored = a;
    stored.compressed_size = stored.original_size = 5;
    stored.file_crc = crc32_of(hello);
    Bytes block = pack::encode_header_block(stored);
    if (damage_extended_crc && !extended.empty()) {
      size_t basic = pack::encode_basic_header(stored).size();
      block[4 + basic + 4 + 2 + extended[0].size()] ^= 0xFF;  // the first extended header's CRC
    }
    writer.write_data(block);
    writer.write_data(hello);
    writer.write_stored_entry(file_header("SUB\\B.TXT", kTime), world);
    writer.write_end_marker();
    return program_file_with(archive);
  };
  const std::vector<Bytes> extended{{1, 2, 3}, Bytes(1000, 0x60), {0xEA}};
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"extended headers", archive_with(extended, 0, 0, false)},
      {"damaged extended header", archive_with(extended, 0, 0, true)},
      {"secured main header", archive_with({}, 0x40, 0, false)},
      {"0x40 in a file header", archive_with({}, 0, 0x40, false)},
      {"unused flag bits", archive_with({}, 0xAE, 0xAE, false)},
  };
  for (const auto& c : cases) {
    RunResult r = list(c.file);
    // 0xAE holds neither 0x01 (garbled) nor 0x40.
    EXPECT_EQ(r.out, start() + reference_listing()) << c.what;
    EXPECT_EQ(r.exit_code, 0) << c.what;
  }
}

TEST_F(HeaderReader, MalformedHeadersTakeNothingFromBeyondTheirBytes) {
  // Each case follows an entry whose long name, comment and nonzero fields
  // fill the header buffer, so bytes taken from beyond a short header would show.
  pack::HeaderFields first = file_header("FIRST\\LONGNAME.TXT", kTime);
  first.comment = std::string(300, 'z');
  first.file_mode = 0x27;
  const Bytes first_data = bytes_of("data");

  pack::HeaderFields base = file_header("N.TXT", kTime);
  base.flags = 0;
  base.file_crc = 0xC0FFEE11;
  auto basic_of = [](pack::HeaderFields h, const BlockFaults& faults = {}) {
    return damaged_basic_header(h, faults);
  };
  Bytes short_header = basic_of(base);
  short_header.resize(20);  // ends inside the fixed fields, before file_crc
  Bytes one_byte{30};
  Bytes fhs_beyond = basic_of(base);
  fhs_beyond[0] = 200;
  pack::HeaderFields fhs_low = base;
  fhs_low.first_header_size = 20;  // the name starts inside the fixed fields
  fhs_low.file_crc = 0x44434241;   // "ABCD"
  fhs_low.name_offset = 0;         // its NUL, and an empty comment
  BlockFaults no_name_nul;
  no_name_nul.omit_name_nul = true;
  BlockFaults no_comment_nul;
  no_comment_nul.omit_comment_nul = true;
  pack::HeaderFields with_comment = base;
  with_comment.comment = "note";

  const struct {
    const char* what;
    Bytes basic;
    std::string shown_name;
    std::string shown_comment;
    uint32_t crc;
    const char* attributes;
    const char* date;
    const char* version = " 6";
  } cases[] = {
      // The fixed fields missing from a short header read as zero.
      {"header shorter than its fixed fields", short_header, "", "", 0, "---W", kDate},
      {"header of one byte", one_byte, "", "", 0, "---W", "80-00-00 00:00:00", " 0"},
      {"first_header_size beyond the header", fhs_beyond, "", "", 0xC0FFEE11, "A--W", kDate},
      {"first_header_size below 28", basic_of(fhs_low), "ABCD", "", 0x44434241, "A--W", kDate},
      {"name without its NUL", basic_of(base, no_name_nul), "N.TXT", "", 0xC0FFEE11, "A--W", kDate},
      {"comment without its NUL", basic_of(with_comment, no_comment_nul), "N.TXT", "note", 0xC0FFEE11, "A--W",
       kDate},
  };
  for (const auto& c : cases) {
    BlockFaults faults;
    faults.basic_header = c.basic;
    Bytes archive;
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main_header());
    writer.write_stored_entry(first, first_data);
    write_damaged_header(writer, base, faults);  // compressed_size 0 unless the bytes say otherwise
    writer.write_end_marker();
    RunResult r = list(program_file_with(archive), "-v");
    std::string name_line =
        c.shown_name.size() < 12 ? c.shown_name + std::string(12 - c.shown_name.size(), ' ') : c.shown_name;
    EXPECT_EQ(r.out, start() + kVerboseHeadings + "FIRST\\LONGNAME.TXT\n" + first.comment + " 6  MS-DOS   " +
                         numbers(4, 4, "1.000", crc32_of(first_data), "ASHR", "B+0 ") + name_line + "\n" +
                         c.shown_comment + c.version + "  MS-DOS   " + numbers(0, 0, "0.000", c.crc, c.attributes, "B 0 ", c.date) +
                         totals(2, 4, 4, "1.000"))
        << c.what;
    EXPECT_EQ(r.exit_code, 0) << c.what;
  }
}

TEST_F(HeaderReader, HugeCompressedSizeIsSkippedForward) {
  // 2^31 and more is still a forward move: the next header read meets the end
  // of the file. A backward move would land on the end marker (or in the header).
  for (uint32_t size : {0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    pack::HeaderFields h = file_header("A.TXT", kTime);
    h.compressed_size = size;
    Bytes archive;
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main_header());
    writer.write_file_header(h);
    writer.write_end_marker();
    RunResult r = list(program_file_with(archive));
    ASSERT_GE(r.out.size(), sizeof kCantRead - 1);
    EXPECT_EQ(r.out.substr(r.out.size() - (sizeof kCantRead - 1)), kCantRead) << size;
    EXPECT_EQ(r.exit_code, 1) << size;
  }
}

TEST(FormatDateTime, Table) {
  const struct {
    uint32_t value;
    const char* text;
  } cases[] = {
      {0x00210000, "1980-01-01 00:00:00"},
      {0x1AAC528F, "1993-05-12 10:20:30"},
      {0x2E3F0000, "2003-01-31 00:00:00"},
      {0x0021001F, "1980-01-01 00:00:62"},
      {0xFFFFFFFF, "2107-15-31 31:63:62"},
      {0x00000000, "1980-00-00 00:00:00"},
      {0xFE00BF7D, "2107-00-00 23:59:58"},
  };
  for (const auto& c : cases) {
    char text[32];
    std::memset(text, 'x', sizeof text);
    format_date_time(text, c.value);
    EXPECT_STREQ(text, c.text) << std::hex << c.value;
  }
}

}  // namespace
}  // namespace ruvedi::test
