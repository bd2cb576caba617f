// What could drive a terminal, end to end through both programs: the
// program's own path, which whoever offered the download chose (the banner,
// "Processing archive:", "Can't open"), and the UTF-8 form of a C1 control
// (C2 80 to C2 9F, such as C2 9B, the one-byte CSI that some terminals act
// on) in names and comments. Each such pair shows as one '?'; a byte from
// 0x80 up on its own is a letter of a DOS code page and stays, and so does a
// C2 before anything else or at the end. Control bytes below 0x20 are
// covered for names by extract_safety_test.cpp and for comments by
// listing_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "support/both_programs.h"
#include "support/extract_fixture.h"
#include "support/listing_text.h"

namespace ruvedi::test {
namespace {

class TerminalMasking : public ::testing::TestWithParam<ProgramKind> {
 protected:
  TerminalMasking() { fs::create_directory(work_); }

  RunResult run_in_work(const fs::path& program, const std::vector<std::string>& args, bool as_nobody = false) {
    RunOptions options;
    options.cwd = work_;
    options.as_nobody = as_nobody;
    RunResult r = run_program(GetParam(), program, args, options);
    EXPECT_EQ(r.err, "");  // the program writes nothing to standard error
    return r;
  }

  TempDir dir_;
  fs::path work_ = dir_ / "work";
};

TEST_P(TerminalMasking, OwnPathIsMaskedWhereverItIsPrinted) {
  // ESC [2J clears the screen; C2 9B is CSI in UTF-8, so "31m" after it would
  // turn the text red. The lone 0x9B in the folder name is a letter and stays.
  const fs::path folder = dir_ / "dl\x07\x9B";
  fs::create_directory(folder);
  const fs::path program = folder / ("SET\x1B[2JUP\xC2\x9B" "31m.EXE");
  const std::string shown_name = "SET?[2JUP?31m.EXE";
  const std::string shown_path = dos_spelling(dir_.path()) + "\\dl?\x9B\\" + shown_name;
  write_program_file(program, build_archive(main_header(), {}), GetParam());

  RunResult r = run_in_work(program, {"-l"});
  EXPECT_EQ(r.out, banner(shown_name) + "Processing archive: " + shown_path +
                       "\nArchive date      : 1993-05-12 10:20:30\n     0 file(s)\n");
  EXPECT_EQ(r.exit_code, 0);

  // The banner before the help text, after an unknown switch.
  r = run_in_work(program, {"-?"});
  EXPECT_EQ(r.out.substr(0, banner(shown_name).size()), banner(shown_name));
  EXPECT_EQ(r.exit_code, 1);

  // Executable but not readable by its user: the program runs and cannot
  // open itself. (Not under qemu-user, which must read the file to run it.)
  if (GetParam() == ProgramKind::CrossStub) return;
  ASSERT_EQ(chmod(program.c_str(), 0711), 0);
  r = run_in_work(program, {"-l"}, /*as_nobody=*/true);
  EXPECT_EQ(r.out, banner(shown_name) + "\nCan't open " + shown_path + "\n");
  EXPECT_EQ(r.exit_code, 1);
}

struct ShownName {
  std::string stored;  // with '\' between folders
  std::string shown;
};
const ShownName kNames[] = {
    // The first and last C1 controls and CSI: one '?' each.
    {"A\xC2\x80" "B\xC2\x9B" "C\xC2\x9F.TXT", "A?B?C?.TXT"},
    // A no-break space and an e acute in UTF-8, then a lone 0x9B: all kept.
    {"NB\xC2\xA0\xC3\xA9\x9B.TXT", "NB\xC2\xA0\xC3\xA9\x9B.TXT"},
    // C2 before a letter and at the very end.
    {"LONE\xC2" "A.TX\xC2", "LONE\xC2" "A.TX\xC2"},
    // C2 before the pair, and before ESC (which is masked on its own).
    {"TWO\xC2\xC2\x9B\xC2\x1B.TXT", "TWO\xC2?\xC2?.TXT"},
    // In a folder name: the whole path is shown masked.
    {"SUB\xC2\x9B" "2J\\IN.TXT", "SUB?2J\\IN.TXT"},
};

std::string host_name_of(const std::string& stored) {
  std::string name = stored;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// The line of the verbose listing after the name and comment, for a stored
// MS-DOS entry as stored() makes it.
std::string verbose_numbers(const std::string& data, bool has_path) {
  char line[160];
  std::snprintf(line, sizeof line, " 6  MS-DOS   %10zu %10zu 1.000 01-02-03 04:05:06 %08X A--W B%c0 \n", data.size(),
                data.size(), crc32_of(bytes_of(data)), has_path ? '+' : ' ');
  return line;
}

std::string totals(int files, size_t bytes) {
  char line[80];
  std::snprintf(line, sizeof line, " %5d files %10zu %10zu 1.000\n", files, bytes, bytes);
  return kTotalsRule + std::string(line);
}

TEST_P(TerminalMasking, C1ControlsInNamesShowAsOneQuestionMark) {
  const fs::path program = dir_ / "PROG.EXE";
  std::vector<FixtureEntry> entries;
  for (const ShownName& name : kNames) entries.push_back(stored(name.stored, name.stored));
  write_program_file(program, build_archive(main_header(), entries), GetParam());

  std::string listed = kVerboseHeadings;
  std::string tested;
  std::string extracted;
  size_t bytes = 0;
  for (const ShownName& name : kNames) {
    const size_t size = name.stored.size();
    bytes += size;
    listed += padded(name.shown) + "\n" + verbose_numbers(name.stored, name.stored.find('\\') != std::string::npos);
    tested += "Testing " + name.shown + "\n" + byte_count(size) + "OK   \n";
    extracted += stored_entry_lines(name.shown, size);
  }
  const int count = static_cast<int>(std::size(kNames));

  RunResult r = run_in_work(program, {"-v"});
  EXPECT_EQ(r.out, run_preamble(program) + listed + totals(count, bytes));
  r = run_in_work(program, {"-ti"});
  EXPECT_EQ(r.out, run_preamble(program) + tested + count_line(count));
  r = run_in_work(program, {"-xiy"});
  EXPECT_EQ(r.out, run_preamble(program) + extracted + count_line(count));
  EXPECT_EQ(r.exit_code, 0);
  // Only the display is masked: the files have the stored bytes.
  for (const ShownName& name : kNames) {
    EXPECT_EQ(read_text(work_ / host_name_of(name.stored)), name.stored) << name.shown;
  }
}

TEST_P(TerminalMasking, C1ControlsInCommentsAreMaskedUnlessTheASwitchIsGiven) {
  // The archive comment holds each kind of case; the entry comment ends in a
  // C2 and has no line end, so its last byte meets the terminating zero.
  const std::string archive_comment =
      "Archive \xC2\x9B" "2J \xC2\x80\xC2\x9F kept \xC2\xA0\xC3\xA9\x9B \xC2" "A \xC2\xC2\x9B esc\x1B tab\t del\x7F\n";
  const std::string archive_masked =
      "Archive ?2J ?? kept \xC2\xA0\xC3\xA9\x9B \xC2" "A \xC2? esc? tab\t del\x7F\n";
  const std::string entry_comment = "entry \xC2\x9B" "1m end\xC2";
  const std::string entry_masked = "entry ?1m end\xC2";

  const fs::path program = dir_ / "PROG.EXE";
  FixtureEntry entry = stored("A.TXT", "data");
  entry.header.comment = entry_comment;
  write_program_file(program, build_archive(main_header(archive_comment), {entry}), GetParam());

  const std::string listing_end = verbose_numbers("data", false) + totals(1, 4);
  RunResult r = run_in_work(program, {"-v"});
  EXPECT_EQ(r.out, run_preamble(program, archive_masked) + kVerboseHeadings + "A.TXT       \n" + entry_masked +
                       listing_end);
  r = run_in_work(program, {"-va"});
  EXPECT_EQ(r.out, run_preamble(program, archive_comment) + kVerboseHeadings + "A.TXT       \n" + entry_comment +
                       listing_end);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, TerminalMasking, kBothPrograms, program_kind_name);

}  // namespace
}  // namespace ruvedi::test
