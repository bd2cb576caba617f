// The l and v listings, end to end: ruvedi-host lists fixture archives and its
// standard output is compared byte for byte. Listing reads headers only, so
// most fixtures carry hand-set sizes with filler bytes as their data.
// Also the per-mille ratio and the attribute text on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "files/listing.h"
#include "support/listing_text.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {


// 1993-05-12 10:20:30
constexpr uint32_t kSampleTime = 0x1AAC528F;

// The entry the listing's description uses as its example.
pack::HeaderFields sample_entry() {
  // The listing's ratio is compressed over original per mille, rounded to nearest: 6789 * 1000 /
  // 12345 is about 549.9, shown as 0.550. Method 1 appears as the digit in the "B+1" column, and
  // file_mode 0x20 gives "A--W".
  pack::HeaderFields h = file_header("SUB\\README.TXT", kSampleTime);
  h.method = 1;
  h.compressed_size = 6789;
  h.original_size = 12345;
  h.file_crc = 0x1A2B3C4D;
  h.file_mode = 0x20;
  return h;
}

// An archive of file headers, each followed by compressed_size filler bytes.
std::vector<uint8_t> archive_of(const std::vector<pack::HeaderFields>& entries,
                                const std::string& comment = {}) {
  // The main header goes first, then each file header with its data, then the end marker. The
  // filler length matches the header's compressed_size so the data written agrees with what each
  // header declares.
  std::vector<uint8_t> out;
  pack::ArchiveWriter writer(out);
  writer.write_main_header(main_header(comment));
  for (const auto& h : entries) {
    writer.write_file_header(h);
    writer.write_data(std::vector<uint8_t>(h.compressed_size, 0xEE));
  }
  writer.write_end_marker();
  return out;
}

// The numbers part of a listing line, after the name column.
std::string numbers(long original, long compressed, const char* ratio, const char* date,
                    unsigned long crc, const char* attributes, const char* tpmg) {
  // Builds the columns after the name. Sizes are right-aligned in 10 characters, the CRC is
  // printed as 8 uppercase hex digits, and the attributes are right-aligned in 4. For example,
  // numbers(200, 100, "0.500", ...) yields "       200        100 0.500 ...". An empty attribute
  // text becomes four spaces.
  char line[200];
  std::snprintf(line, sizeof line, "%10ld %10ld %s %s %08lX %4s %s\n", original, compressed, ratio,
                date, crc, attributes, tpmg);
  return line;
}

// Each test gets its own TempDir. program() wraps an archive into PROG.EXE there, list() runs the
// host on it, and start() builds the expected opening text for that same path, so the two paths
// must stay in step.
class Listing : public ::testing::Test {
 protected:
  fs::path program(const std::vector<uint8_t>& archive) {
    fs::path file = dir_ / "PROG.EXE";
    write_file(file, program_file_with(archive));
    return file;
  }
  // EXPECT rather than ASSERT, so a stray error message is reported while the caller still checks
  // the output.
  RunResult list(const std::vector<uint8_t>& archive, const std::vector<std::string>& args) {
    RunResult r = run_host(program(archive), args);
    EXPECT_EQ(r.err, "");  // the program writes nothing to standard error
    return r;
  }
  std::string start(const std::string& comment = {}) { return run_preamble(dir_ / "PROG.EXE", comment); }

  TempDir dir_;
};

// The brief form shows only the last path component, padded to a 13-character column. The verbose
// form puts the whole stored name on its own line and begins the numbers line with the archiver
// version and host name.
TEST_F(Listing, SampleEntryBriefAndVerbose) {
  auto archive = archive_of({sample_entry()});
  const std::string totals = std::string(kTotalsRule) + "     1 files      12345       6789 0.550\n";

  // Switch letters are accepted in either case and after '/' as well as '-'. When both l and v are
  // given, the brief form is used in either order.
  for (const char* command : {"-l", "-L", "/l", "-lv", "-vl"}) {
    RunResult r = list(archive, {command});
    EXPECT_EQ(r.out, start() + kBriefHeadings +
                         "README.TXT        12345       6789 0.550 93-05-12 10:20:30 1A2B3C4D A--W B+1 \n" +
                         totals)
        << command;
    EXPECT_EQ(r.exit_code, 0) << command;
  }
  for (const char* command : {"-v", "-V", "/v"}) {
    RunResult r = list(archive, {command});
    EXPECT_EQ(r.out, start() + kVerboseHeadings + "SUB\\README.TXT\n" +
                         " 6  MS-DOS        12345       6789 0.550 93-05-12 10:20:30 1A2B3C4D A--W B+1 \n" +
                         totals)
        << command;
    EXPECT_EQ(r.exit_code, 0) << command;
  }
}

// The totals ratio is computed from the summed sizes, not from the per-line ratios: 6889 / 12545
// gives 549.1, so 0.549.
TEST_F(Listing, TotalsAreTheRatioOfTheSums) {
  pack::HeaderFields second = file_header("B.TXT", kSampleTime);
  second.method = 2;
  second.original_size = 200;
  second.compressed_size = 100;
  RunResult r = list(archive_of({sample_entry(), second}), {"-l"});
  EXPECT_EQ(r.out, start() + kBriefHeadings +
                       "README.TXT        12345       6789 0.550 93-05-12 10:20:30 1A2B3C4D A--W B+1 \n" +
                       "B.TXT       " + " " + numbers(200, 100, "0.500", "93-05-12 10:20:30", 0, "A--W", "B 2 ") +
                       kTotalsRule + "     2 files      12545       6889 0.549\n");

  // In this pair the line ratios are 0.100 and 0.900, averaging 0.500, but the totals show 91 /
  // 110 = 0.827. This separates a sum-based total from an averaged one.
  pack::HeaderFields ten = file_header("TEN", kSampleTime);
  ten.method = 1;
  ten.original_size = 10;
  ten.compressed_size = 1;
  pack::HeaderFields hundred = file_header("HUNDRED", kSampleTime);
  hundred.method = 1;
  hundred.original_size = 100;
  hundred.compressed_size = 90;
  r = list(archive_of({ten, hundred}), {"-l"});
  EXPECT_NE(r.out.find("TEN          " + numbers(10, 1, "0.100", "93-05-12 10:20:30", 0, "A--W", "B 1 ")),
            std::string::npos);
  EXPECT_NE(r.out.find("HUNDRED      " + numbers(100, 90, "0.900", "93-05-12 10:20:30", 0, "A--W", "B 1 ")),
            std::string::npos);
  EXPECT_NE(r.out.find(std::string(kTotalsRule) + "     2 files        110         91 0.827\n"),
            std::string::npos)
      << r.out;
}

// Names of up to 12 characters are padded to 13. A 13-character name is put on its own line, and
// the numbers then follow an indent of 13 spaces. The verbose name line is padded to 12
// characters. A name ending in '\\' has an empty last component, so its brief column is blank.
TEST_F(Listing, NameColumn) {
  const struct {
    std::string stored;
    std::string brief;    // name column of the brief form
    std::string verbose;  // name line of the verbose form
  } cases[] = {
      {"A.TXT", "A.TXT        ", "A.TXT       \n"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT ", "ABCDEFGH.TXT\n"},
      {"ABCDEFGHI.TXT", "ABCDEFGHI.TXT\n             ", "ABCDEFGHI.TXT\n"},
      {"LONG\\PATH\\NAMES\\ARE\\SHOWN\\WHOLE.TXT", "WHOLE.TXT    ",
       "LONG\\PATH\\NAMES\\ARE\\SHOWN\\WHOLE.TXT\n"},
      {"DIR\\", "             ", "DIR\\        \n"},
  };
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header(c.stored, kSampleTime);
    // The third column is '+' when the header built by file_header has a positive name_offset. It
    // is read from the header rather than worked out from the name.
    const std::string tpmg = h.name_offset > 0 ? "B+0 " : "B 0 ";
    auto archive = archive_of({h});
    const std::string line = numbers(0, 0, "0.000", "93-05-12 10:20:30", 0, "A--W", tpmg.c_str());
    const std::string totals = std::string(kTotalsRule) + "     1 files          0          0 0.000\n";
    EXPECT_EQ(list(archive, {"-l"}).out, start() + kBriefHeadings + c.brief + line + totals) << c.stored;
    EXPECT_EQ(list(archive, {"-v"}).out,
              start() + kVerboseHeadings + c.verbose + " 6  MS-DOS   " + line + totals)
        << c.stored;
  }
}

// Without the a switch, ESC and BEL are shown as '?'. Tab, CR, DEL and the byte 0xE9 pass through
// unchanged. With the switch, every byte passes through. No line end is added, and the comment
// sits between the name line and the numbers line.
TEST_F(Listing, EntryCommentsInTheVerboseForm) {
  const struct {
    std::string comment;
    std::string shown;       // without the a switch
    std::string shown_ansi;  // with it
  } cases[] = {
      {"", "", ""},
      {"note\n", "note\n", "note\n"},
      {"no line end", "no line end", "no line end"},
      {"\x1B[31mred\x1B[0m\n", "?[31mred?[0m\n", "\x1B[31mred\x1B[0m\n"},
      {"tab\tcr\rbell\x07 del\x7F hi\xE9\n", "tab\tcr\rbell? del\x7F hi\xE9\n",
       "tab\tcr\rbell\x07 del\x7F hi\xE9\n"},
  };
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header("A.TXT", kSampleTime);
    h.comment = c.comment;
    auto archive = archive_of({h});
    const std::string line = " 6  MS-DOS   " + numbers(0, 0, "0.000", "93-05-12 10:20:30", 0, "A--W", "B 0 ");
    const std::string totals = std::string(kTotalsRule) + "     1 files          0          0 0.000\n";
    EXPECT_EQ(list(archive, {"-v"}).out, start() + kVerboseHeadings + "A.TXT       \n" + c.shown + line + totals)
        << c.comment;
    EXPECT_EQ(list(archive, {"-va"}).out,
              start() + kVerboseHeadings + "A.TXT       \n" + c.shown_ansi + line + totals)
        << c.comment;
    // The brief form shows no entry comment.
    EXPECT_EQ(list(archive, {"-l"}).out,
              start() + kBriefHeadings + "A.TXT        " +
                  numbers(0, 0, "0.000", "93-05-12 10:20:30", 0, "A--W", "B 0 ") + totals)
        << c.comment;
  }
}

// Only the prefix up to the first heading word is compared: "Pathname" for the verbose form and
// "Filename" for the brief one. c.args[1] is 'v' only for "-v". The archive comment gets the same
// '?' filtering as entry comments.
TEST_F(Listing, ArchiveCommentComesBeforeTheEntries) {
  const struct {
    std::string comment;
    const char* args;
    std::string shown;
  } cases[] = {
      {"Archive \x1B[1mcomment\n", "-l", "Archive ?[1mcomment\n"},
      {"Archive \x1B[1mcomment\n", "-la", "Archive \x1B[1mcomment\n"},
      {"Archive \x1B[1mcomment\n", "-v", "Archive ?[1mcomment\n"},
      // A comment without its line end runs into the headings: nothing is added.
      {"no end", "-l", "no end"},
  };
  for (const auto& c : cases) {
    RunResult r = list(archive_of({sample_entry()}, c.comment), {c.args});
    const std::string expected = start(c.shown) + (c.args[1] == 'v' ? "Pathname" : "Filename");
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.args;
  }
}

TEST_F(Listing, OtherHostsShowNoAttributes) {
  const struct {
    uint8_t host_os;
    const char* name;
  } cases[] = {{1, "PRIMOS  "}, {2, "UNIX    "}, {3, "AMIGA   "}, {4, "MAC-OS  "},
               {5, "???     "}, {255, "???     "}};
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header("A.TXT", kSampleTime);
    h.host_os = c.host_os;
    h.archiver_version = 11;
    h.file_mode = 0x27;
    auto archive = archive_of({h});
    const std::string line = numbers(0, 0, "0.000", "93-05-12 10:20:30", 0, "", "B 0 ");
    const std::string totals = std::string(kTotalsRule) + "     1 files          0          0 0.000\n";
    EXPECT_EQ(list(archive, {"-v"}).out,
              start() + kVerboseHeadings + "A.TXT       \n" + "11  " + c.name + " " + line + totals)
        << int{c.host_os};
    EXPECT_EQ(list(archive, {"-l"}).out, start() + kBriefHeadings + "A.TXT        " + line + totals)
        << int{c.host_os};
  }
}

// Type 0 shows 'B', 1 shows 'T' and 3 shows 'D'; 2, 4 and 255 show '?'. The method is printed in
// decimal with no fixed width, so 255 widens the column. Flag bit 0x01 replaces the trailing space
// with 'G'. Date and time are the packed MS-DOS fields shown unchecked, with the year taken modulo
// 100. For 0x0021001F the 5-bit seconds field 31 is doubled to 62. All ones gives year 127 + 1980
// = 2107, shown as "07".
TEST_F(Listing, ColumnsPerEntry) {
  const struct {
    const char* what;
    uint8_t file_type;
    uint8_t method;
    uint8_t flags;      // besides the '/' separators
    uint16_t file_mode;
    uint32_t timestamp;
    uint32_t crc;
    const char* date;
    const char* attributes;
    const char* tpmg;
  } cases[] = {
      {"binary", 0, 0, 0, 0x20, kSampleTime, 0xABCDEF01, "93-05-12 10:20:30", "A--W", "B 0 "},
      {"text", 1, 3, 0, 0x20, kSampleTime, 0, "93-05-12 10:20:30", "A--W", "T 3 "},
      {"main type", 2, 0, 0, 0x20, kSampleTime, 0, "93-05-12 10:20:30", "A--W", "? 0 "},
      {"directory", 3, 0, 0, 0x10, kSampleTime, 0, "93-05-12 10:20:30", "---W", "D 0 "},
      {"type 4", 4, 0, 0, 0x20, kSampleTime, 0, "93-05-12 10:20:30", "A--W", "? 0 "},
      {"type 255", 255, 0, 0, 0x20, kSampleTime, 0, "93-05-12 10:20:30", "A--W", "? 0 "},
      {"method 255", 0, 255, 0, 0x20, kSampleTime, 0, "93-05-12 10:20:30", "A--W", "B 255 "},
      {"garbled", 0, 1, 0x01, 0x20, kSampleTime, 0, "93-05-12 10:20:30", "A--W", "B 1G"},
      {"all attributes", 0, 0, 0, 0x3F, kSampleTime, 0, "93-05-12 10:20:30", "ASHR", "B 0 "},
      {"read-only", 0, 0, 0, 0x21, kSampleTime, 0, "93-05-12 10:20:30", "A--R", "B 0 "},
      {"no attributes", 0, 0, 0, 0x00, kSampleTime, 0, "93-05-12 10:20:30", "---W", "B 0 "},
      {"year 2003", 0, 0, 0, 0x20, 0x2E3F0000, 0, "03-01-31 00:00:00", "A--W", "B 0 "},
      {"odd seconds field", 0, 0, 0, 0x20, 0x0021001F, 0, "80-01-01 00:00:62", "A--W", "B 0 "},
      {"all ones", 0, 0, 0, 0x20, 0xFFFFFFFF, 0, "07-15-31 31:63:62", "A--W", "B 0 "},
  };
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header("A.TXT", c.timestamp);
    h.file_type = c.file_type;
    h.method = c.method;
    // ORed in so that bits file_header already set stay in place.
    h.flags |= c.flags;
    h.file_mode = c.file_mode;
    h.file_crc = c.crc;
    const std::string line = "A.TXT        " + numbers(0, 0, "0.000", c.date, c.crc, c.attributes, c.tpmg);
    // Garbled entries are listed alike with and without the g switch.
    for (const char* args : {"-l", "-lgsecret"}) {
      RunResult r = list(archive_of({h}), {args});
      EXPECT_EQ(r.out, start() + kBriefHeadings + line + kTotalsRule +
                           "     1 files          0          0 0.000\n")
          << c.what << " " << args;
      EXPECT_EQ(r.exit_code, 0);
    }
  }
}

// Compressed over original, rounded. An original size of 0 gives 0.000 rather than dividing by
// zero, and ratios above 1 are shown, as with 1.200. 1 / 2000 is exactly 0.0005 and rounds up to
// 0.001, while 1 / 2001 falls just short and gives 0.000.
TEST_F(Listing, RatiosOnTheLine) {
  const struct {
    uint32_t original;
    uint32_t compressed;
    const char* ratio;
  } cases[] = {{0, 0, "0.000"}, {0, 5, "0.000"}, {10, 12, "1.200"}, {3, 1, "0.333"},
               {2000, 1, "0.001"}, {2001, 1, "0.000"}, {100, 100, "1.000"}};
  for (const auto& c : cases) {
    pack::HeaderFields h = file_header("R", kSampleTime);
    h.method = 1;
    h.original_size = c.original;
    h.compressed_size = c.compressed;
    RunResult r = list(archive_of({h}), {"-l"});
    const std::string line = "R            " +
                             numbers(c.original, c.compressed, c.ratio, "93-05-12 10:20:30", 0, "A--W", "B 1 ");
    // Searching for the headings, the line and the rule together ensures this line is the only
    // entry and comes straight after the headings.
    EXPECT_NE(r.out.find(kBriefHeadings + line + kTotalsRule), std::string::npos)
        << c.original << "/" << c.compressed << "\n" << r.out;
  }
}

// When nothing is selected, the output has no headings and no totals rule, only the count line
// with "file(s)", and the exit code is still 0.
TEST_F(Listing, NothingListedGivesTheCountLineOnly) {
  // An archive without entries, and patterns that select nothing.
  for (const char* command : {"-l", "-v"}) {
    RunResult r = list(archive_of({}), {command});
    EXPECT_EQ(r.out, start() + "     0 file(s)\n") << command;
    EXPECT_EQ(r.exit_code, 0);
    r = list(archive_of({sample_entry()}), {command, "*.DOC", "OTHER\\*.*"});
    EXPECT_EQ(r.out, start() + "     0 file(s)\n") << command;
    EXPECT_EQ(r.exit_code, 0);
  }
}

// Matching ignores case and treats '/' as '\\'. Without p, a pattern is tried against the last
// component, so "*.txt" also takes SUB\\B.TXT. With p, entries under a path drop out even when no
// pattern is given.
TEST_F(Listing, PatternsChooseTheListedEntries) {
  std::vector<pack::HeaderFields> entries;
  for (const char* name : {"A.TXT", "SUB\\B.TXT", "SUB\\C.DOC", "D.DOC"}) entries.push_back(file_header(name, kSampleTime));
  auto archive = archive_of(entries);
  auto line = [](const std::string& short_name, bool in_path) {
    // Pads to the 13-character brief name column. The names used here are all shorter than that,
    // so the count never goes negative.
    std::string column = short_name + std::string(13 - short_name.size(), ' ');
    return column + numbers(0, 0, "0.000", "93-05-12 10:20:30", 0, "A--W", in_path ? "B+0 " : "B 0 ");
  };
  auto totals = [](int count) {
    char text[128];
    // The count is right-aligned in 5 characters, as in the sample totals "     1 files".
    std::snprintf(text, sizeof text, "%s %5d files          0          0 0.000\n", kTotalsRule, count);
    return std::string(text);
  };
  const struct {
    std::vector<std::string> args;
    std::string lines;
    int count;
  } cases[] = {
      {{"-l"}, line("A.TXT", false) + line("B.TXT", true) + line("C.DOC", true) + line("D.DOC", false), 4},
      {{"-l", "*.txt"}, line("A.TXT", false) + line("B.TXT", true), 2},
      {{"-lp", "*.txt"}, line("A.TXT", false), 1},
      {{"-lp"}, line("A.TXT", false) + line("D.DOC", false), 2},
      {{"-l", "sub\\*.*"}, line("B.TXT", true) + line("C.DOC", true), 2},
      {{"-l", "sub/*.*"}, line("B.TXT", true) + line("C.DOC", true), 2},  // '/' in a name argument
      {{"-l", "*.DOC", "A.*", "*.doc"}, line("A.TXT", false) + line("C.DOC", true) + line("D.DOC", false), 3},
  };
  for (const auto& c : cases) {
    RunResult r = list(archive, c.args);
    EXPECT_EQ(r.out, start() + kBriefHeadings + c.lines + totals(c.count)) << c.args.back();
  }
}

// The conformance vectors (tests/data/vectors) come from an independent
// writer of the format: their listings must show every entry the vectors'
// index names, with its size, in archive order, and totals that add up.
TEST(ConformanceVectors, ListingsMatchTheIndex) {
  struct Indexed {
    std::string vector;
    std::vector<std::pair<std::string, unsigned long>> entries;  // stored name, size
  };
  std::vector<Indexed> index;
  // The index is read section by section. A "## " line starts a vector named by the rest of the
  // line. Each line indented by four spaces holds a digest, a size and a stored name. Indented
  // lines before any heading are skipped by the !index.empty() check.
  std::istringstream lines(read_text(vectors_dir() / "SHA256SUMS.md"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) {
      index.push_back({line.substr(3), {}});
    } else if (line.rfind("    ", 0) == 0 && !index.empty()) {
      std::istringstream fields(line);
      std::string sha;
      unsigned long size = 0;
      std::string name;
      // If a line lacks fields, size stays 0 and name stays empty, and the entry is still
      // recorded.
      fields >> sha >> size >> name;
      index.back().entries.emplace_back(name, size);
    }
  }
  ASSERT_FALSE(index.empty());
  for (const Indexed& v : index) {
    // The vector file is run as given, without program_file_with wrapping.
    RunResult r = run_host(vectors_dir() / v.vector, {"-l"});
    EXPECT_EQ(r.exit_code, 0) << v.vector;
    size_t at = 0;
    unsigned long total = 0;
    for (const auto& [name, size] : v.entries) {
      // Stored names use '/' here, and only the last component appears in the brief column. If
      // there is no '/', the whole name is kept.
      std::string short_name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
      char sizes[32];
      std::snprintf(sizes, sizeof sizes, "%10lu ", size);
      // Mirrors the NameColumn rule: a name over 12 characters gets its own line followed by a
      // 13-space indent.
      std::string column = short_name.size() > 12 ? short_name + "\n             "
                                                  : short_name + std::string(13 - short_name.size(), ' ');
      // The leading "\n" anchors the match at a line start. Searching from at means the entries
      // must appear in index order. Only the original-size column is checked.
      size_t found = r.out.find("\n" + column + sizes, at);
      EXPECT_NE(found, std::string::npos) << v.vector << ": " << name << "\n" << r.out;
      // Moving one past the match lets the next search begin within this line's text, so a later
      // line is still found whole.
      if (found != std::string::npos) at = found + 1;
      total += size;
    }
    char totals[64];
    // Checks the count and the summed original sizes. The compressed total and the ratio are not
    // checked.
    std::snprintf(totals, sizeof totals, " %5d files %10lu ", static_cast<int>(v.entries.size()), total);
    EXPECT_NE(r.out.find(totals), std::string::npos) << v.vector << "\n" << r.out;
  }
}

// Results round to nearest, so 2/3 gives 667 and 1/3 gives 333. A whole of 0 gives 0 whatever the
// part. The last two sum cases repeat the totals worked out in TotalsAreTheRatioOfTheSums.
TEST(RatioPerMille, Table) {
  const struct {
    int32_t part;
    int32_t whole;
    uint16_t result;
  } cases[] = {
      {6789, 12345, 550},
      {1, 3, 333},
      {2, 3, 667},
      {1, 2000, 1},
      {1, 2001, 0},
      {100, 100, 1000},
      {12, 10, 1200},
      {5, 0, 0},
      {0, 0, 0},
      {0, 7, 0},
      {300000000, 400000000, 750},
      {6889, 12545, 549},
      {91, 110, 827},
      // part above 214748364: the whole is divided instead of the part multiplied.
      {214748365, 214748365, 1000},
      {2147483647, 2147483647, 1000},
      {1000000000, 2000000000, 500},
      // A part far above the whole: the low 16 bits of the quotient.
      {70, 1, 4464},  // 70000 & 0xFFFF
      // A size of 2^31 or more arrives negative; scaling it wraps at 32 bits
      // (2^31 * 10 leaves 0) instead of overflowing.
      {INT32_MIN, 1000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ratio_per_mille(c.part, c.whole), c.result) << c.part << "/" << c.whole;
}

// Bit 0x20 gives 'A', 0x04 gives 'S', 0x02 gives 'H', and 0x01 gives 'R' in place of 'W'. Other
// bits, such as 0x10 and 0x08 in the 0x18 case and the high byte in 0xFFFF, change nothing.
TEST(FormatAttributes, Table) {
  const struct {
    uint16_t attributes;
    const char* text;
  } cases[] = {{0x00, "---W"}, {0x20, "A--W"}, {0x21, "A--R"}, {0x27, "ASHR"}, {0x04, "-S-W"},
               {0x02, "--HW"}, {0x01, "---R"}, {0x18, "---W"}, {0xFFFF, "ASHR"}};
  for (const auto& c : cases) {
    // Prefilled with 'x' so that a missing character or a missing terminator after the fourth
    // shows up in the string comparison.
    char text[8] = "xxxxxxx";
    format_attributes(text, c.attributes);
    EXPECT_STREQ(text, c.text) << c.attributes;
  }
}

}  // namespace
}  // namespace ruvedi::test
