// End-to-end tests of extraction cut short: a full disk (a file-size limit,
// whose signal the program ignores), a break signal while a large file is
// being written, a standard output closed by its reader, a killed run, damaged
// compressed data, Quit, and a CRC mismatch (which never replaces what stood at
// the target). Whatever ends the run while a file is being written, nothing of
// it is left behind (no part file, no temporary file), a file it was to
// replace keeps its bytes, date-time and permissions, and files finished before
// it stay. Only SIGKILL, which nothing can catch, leaves one temporary file,
// named for its target. Every case runs against both programs: ruvedi-host and
// the stub itself, each machine's and the Windows stub under wine (whose breaks
// are Ctrl-C alone, and which has no file-size limit).
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/crc32.h"
#include "archive/format.h"
#include "pack/output/archive_writer.h"
#include "support/both_programs.h"
#include "support/extract_fixture.h"
#include "support/old_file.h"

namespace ruvedi::test {
namespace {


// Bits in stream order: most significant first, bytes in file order.
class BitStream {
 public:
  void put(uint32_t value, int width) {
    for (int bit = width - 1; bit >= 0; --bit) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> bit) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

// A block whose three codes each hold a single symbol, so that every
// literal/length symbol costs no bits: symbol_count symbols (0 means 65536)
// all equal to literal_length, every match at position 0 (the last byte again).
void put_single_symbol_block(BitStream& bits, uint16_t symbol_count, uint16_t literal_length) {
  bits.put(symbol_count, 16);
  bits.put(0, 5);  // pre-code: count 0, then its one symbol
  bits.put(0, 5);
  bits.put(0, 9);  // literal/length code: count 0, then its one symbol
  bits.put(literal_length, 9);
  bits.put(0, 5);  // position code: count 0, then position 0
  bits.put(0, 5);
}

constexpr uint16_t kLongestMatch = 509;  // a match of 256 bytes

// A compressed entry of blocks * 16 MiB zero bytes (65536 matches of 256 per
// block) in a few bytes of data; decoding it writes for a good while.
FixtureEntry zeros_entry(const std::string& name, int blocks) {
  BitStream bits;
  for (int b = 0; b < blocks; ++b) put_single_symbol_block(bits, 0, kLongestMatch);
  bits.put(0, 16);  // the bit reader looks two bytes ahead
  FixtureEntry entry;
  entry.header = file_header(name, kEntryStamp);
  entry.header.method = 1;
  entry.header.original_size = static_cast<uint32_t>(blocks) << 24;
  entry.data = bits.bytes();
  return entry;
}

// Writes the archive itself, because these entries carry data as given
// (already compressed) or a wrong CRC.
std::vector<uint8_t> raw_archive(const std::vector<FixtureEntry>& stored_entries,
                                 const std::vector<pack::HeaderFields>& raw_headers,
                                 const std::vector<std::vector<uint8_t>>& raw_data) {
  std::vector<uint8_t> out;
  pack::ArchiveWriter writer(out);
  writer.write_main_header(main_header());
  for (const FixtureEntry& entry : stored_entries) writer.write_stored_entry(entry.header, entry.data);
  for (size_t i = 0; i < raw_headers.size(); ++i) {
    pack::HeaderFields h = raw_headers[i];
    h.compressed_size = static_cast<uint32_t>(raw_data[i].size());
    writer.write_file_header(h);
    writer.write_data(raw_data[i]);
  }
  writer.write_end_marker();
  return out;
}

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename());
  return names;
}

// The temporary files an extraction leaves beside its targets (of the one
// target given, when one is).
std::set<std::string> temporary_files_in(const fs::path& folder, const std::string& target = {}) {
  std::set<std::string> names;
  for (const std::string& name : files_in(folder)) {
    if (name.find(".ruvedi-") != std::string::npos && name.rfind("." + target, 0) == 0) names.insert(name);
  }
  return names;
}

class ExtractFaultsTest : public ::testing::TestWithParam<ProgramKind> {
 protected:
  void SetUp() override { fs::create_directory(work_); }
  void write_program(const std::vector<uint8_t>& archive) { write_program_file(program_, archive, GetParam()); }
  void empty_work() {
    for (const auto& item : fs::directory_iterator(work_)) fs::remove_all(item.path());
  }
  std::string prelude() const { return run_preamble(GetParam(), program_); }
  bool under_wine() const { return GetParam() == ProgramKind::WindowsStub; }

  TempDir tmp_;
  fs::path program_ = tmp_ / "PROG.EXE";
  fs::path work_ = tmp_ / "work";
};

TEST_P(ExtractFaultsTest, FullDiskLeavesNoPartFileAndTheOldFileAsItWas) {
  if (under_wine()) GTEST_SKIP() << "a file-size limit is POSIX's; wine would die of its SIGXFSZ";
  // Each write reaches the file at once, so the failure comes before the
  // verdict however small the entry (extract_failures_test.cpp shows where
  // it falls among the progress displays).
  struct Row {
    const char* what;
    FixtureEntry entry;
    uint64_t limit;
  };
  std::string big(300000, 'b');
  FixtureEntry text = stored("BIG.TXT", std::string(5000, 't'));
  text.header.file_type = format::kTypeText;
  FixtureEntry packed = stored("BIG.BIN", big);
  packed.compress = true;
  const Row rows[] = {
      {"stored binary", stored("BIG.BIN", big), 100000},
      {"compressed binary", packed, 100000},
      {"text", text, 4500},
      {"a binary entry of one write", stored("BIG.BIN", std::string(5000, 'b')), 4500},
  };
  const OldFile old;
  for (const Row& row : rows) {
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (overwrite ? ", over an existing file" : ", a new file"));
      empty_work();
      const std::string& name = row.entry.header.name;
      if (overwrite) old.make(work_ / name);
      write_program(build_archive(main_header(), {stored("FIRST.TXT", "first"), row.entry,
                                                  stored("LAST.TXT", "last")}));
      RunOptions options;
      options.cwd = work_;
      options.file_size_limit = row.limit;
      RunResult r = run_program(GetParam(), program_, {"-xiy"}, options);

      std::string method = row.entry.compress ? "Uncompressing " : "Unstoring     ";
      EXPECT_EQ(r.out, prelude() + stored_entry_lines("FIRST.TXT", 5) + "Extracting " + name + "\n" +
                           method + byte_count(row.entry.data.size()) +
                           "\nCan't write file!  Disk full?\n");
      EXPECT_EQ(r.exit_code, 1);
      std::set<std::string> expected{"FIRST.TXT"};
      if (overwrite) expected.insert(name);
      EXPECT_EQ(files_in(work_), expected);
      EXPECT_EQ(read_text(work_ / "FIRST.TXT"), "first");
      if (overwrite) old.expect_intact(work_ / name);
    }
  }
}

// The progress displays printed between the byte count and the break message,
// however many there were: each is "%4d%%" and five backspaces.
bool only_progress_displays(const std::string& text) {
  if (text.size() % 10 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 10) {
    if (text.compare(i + 4, 6, "%\b\b\b\b\b") != 0) return false;
    for (size_t k = i; k < i + 4; ++k) {
      if (text[k] != ' ' && (text[k] < '0' || text[k] > '9')) return false;
    }
  }
  return true;
}

// Waits until the extraction of a large entry has begun writing: its
// temporary file has appeared.
bool wait_for_temporary_file(const fs::path& folder, const std::string& target) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (temporary_files_in(folder, target).empty()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

TEST_P(ExtractFaultsTest, BreakSignalWhileWritingLeavesNoPartFileAndTheOldFileAsItWas) {
  // 256 MiB of output: the program is still writing when the signal comes. If
  // the test is slow to send it, the program waits on its unread standard
  // output (a display per 26624 bytes) long before its end, so it cannot
  // finish first.
  const int kBlocks = 16;
  FixtureEntry big = zeros_entry("BIG.BIN", kBlocks);
  write_program(raw_archive({stored("FIRST.TXT", "first")}, {big.header, stored("LAST.TXT", "").header},
                            {big.data, {}}));
  const OldFile old;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // Windows has Ctrl-C (wine's for SIGINT), not the other signals.
    if (under_wine() && signal_number != SIGINT) continue;
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + (overwrite ? ", over an existing file" : ""));
      empty_work();
      if (overwrite) old.make(work_ / "BIG.BIN");
      RunOptions options;
      options.cwd = work_;
      RunningProgram program(program_command(GetParam(), program_, {"-xy"}), options);
      ASSERT_TRUE(wait_for_temporary_file(work_, "BIG.BIN"));
      program.send_signal(signal_number);
      RunResult r = program.finish();

      const std::string head = prelude() + "Extracting FIRST.TXT\nUnstoring     " + byte_count(5) +
                               "   0%\b\b\b\b\b 100%\b\b\b\b\bOK   \n" +
                               "Extracting BIG.BIN\nUncompressing " +
                               byte_count(kBlocks << 24);
      const std::string tail = "\nBreak signaled!\n";
      ASSERT_GE(r.out.size(), head.size() + tail.size()) << r.out;
      EXPECT_EQ(r.out.substr(0, head.size()), head);
      EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
      EXPECT_TRUE(only_progress_displays(
          r.out.substr(head.size(), r.out.size() - head.size() - tail.size())));
      EXPECT_EQ(r.exit_code, 1);
      std::set<std::string> expected{"FIRST.TXT"};
      if (overwrite) expected.insert("BIG.BIN");
      EXPECT_EQ(files_in(work_), expected);
      if (overwrite) old.expect_intact(work_ / "BIG.BIN");
    }
  }
}

TEST_P(ExtractFaultsTest, AClosedStandardOutputLeavesNoPartFileAndTheOldFileAsItWas) {
  // "PROG.EXE -y | head -3": the reader goes while a large file is being
  // written. The program's next write to standard output fails and raises
  // SIGPIPE, which ends the run as a break does. Standard output is a pipe,
  // so the first text arrives with the first full buffer, during BIG.BIN; the
  // rest of BIG.BIN's displays are more than the pipe holds, so the program
  // cannot finish before the test closes its end.
  FixtureEntry big = zeros_entry("BIG.BIN", 16);
  write_program(raw_archive({stored("FIRST.TXT", "first")}, {big.header, stored("LAST.TXT", "").header},
                            {big.data, {}}));
  const OldFile old;
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "over an existing file" : "a new file");
    empty_work();
    if (overwrite) old.make(work_ / "BIG.BIN");
    RunOptions options;
    options.cwd = work_;
    RunningProgram program(program_command(GetParam(), program_, {"-xy"}), options);
    ASSERT_TRUE(program.wait_for_output("Extracting BIG.BIN\n")) << program.output_so_far();
    program.close_output();
    RunResult r = program.finish();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    std::set<std::string> expected{"FIRST.TXT"};
    if (overwrite) expected.insert("BIG.BIN");
    EXPECT_EQ(files_in(work_), expected);
    if (overwrite) old.expect_intact(work_ / "BIG.BIN");
  }
}

TEST_P(ExtractFaultsTest, AKilledRunLeavesOneTemporaryFileNamedForItsTarget) {
  // Nothing can clean up after SIGKILL: what remains is one file whose name
  // says what it is, and the old file as it was.
  FixtureEntry big = zeros_entry("BIG.BIN", 16);
  write_program(raw_archive({}, {big.header}, {big.data}));
  const OldFile old;
  old.make(work_ / "BIG.BIN");
  RunOptions options;
  options.cwd = work_;
  RunningProgram program(program_command(GetParam(), program_, {"-xy"}), options);
  ASSERT_TRUE(wait_for_temporary_file(work_, "BIG.BIN"));
  program.send_signal(SIGKILL);
  RunResult r = program.finish();
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  std::set<std::string> temporary = temporary_files_in(work_);
  ASSERT_EQ(temporary.size(), 1u);
  const std::string& name = *temporary.begin();
  EXPECT_EQ(name.substr(0, 16), ".BIG.BIN.ruvedi-") << name;
  EXPECT_EQ(name.size(), 22u) << name;
  EXPECT_EQ(files_in(work_), (std::set<std::string>{"BIG.BIN", name}));
  old.expect_intact(work_ / "BIG.BIN");
}

TEST_P(ExtractFaultsTest, DamagedDataOrQuitLeavesNoPartFileAndTheOldFileAsItWas) {
  // A first block of 65535 zero literals (two whole windows reach the file),
  // then a block whose pre-code has one length of 1: an incomplete code.
  BitStream bits;
  put_single_symbol_block(bits, 65535, 0);
  bits.put(1, 16);
  bits.put(1, 5);  // pre-code: one length...
  bits.put(1, 3);  // ...of 1
  bits.put(0, 16);
  pack::HeaderFields h = file_header("BAD.BIN", kEntryStamp);
  h.method = 1;
  h.original_size = 100000;
  write_program(raw_archive({stored("FIRST.TXT", "first")}, {h}, {bits.bytes()}));
  const OldFile old;
  const std::string extracting = "Extracting BAD.BIN\nUncompressing " + byte_count(100000);
  struct Row {
    bool overwrite;
    std::vector<std::string> args;
    std::string answers;
    std::string lines;
  };
  const Row rows[] = {
      {false, {"-xiy"}, "", extracting + "\nBad file data\n"},
      {true, {"-xiy"}, "", extracting + "\nBad file data\n"},
      // The old file is older than the entry: "exists", and Quit ends the run.
      {true, {"-xi"}, "q\n", padded("BAD.BIN") + " exists, Overwrite? "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + (row.overwrite ? ", over an existing file" : ""));
    empty_work();
    if (row.overwrite) old.make(work_ / "BAD.BIN");
    RunOptions options;
    options.cwd = work_;
    options.stdin_text = row.answers;
    RunResult r = run_program(GetParam(), program_, row.args, options);
    EXPECT_EQ(r.out, prelude() + stored_entry_lines("FIRST.TXT", 5) + row.lines);
    EXPECT_EQ(r.exit_code, 1);
    std::set<std::string> expected{"FIRST.TXT"};
    if (row.overwrite) expected.insert("BAD.BIN");
    EXPECT_EQ(files_in(work_), expected);
    if (row.overwrite) old.expect_intact(work_ / "BAD.BIN");
  }
}

TEST_P(ExtractFaultsTest, CrcMismatchNeverReplacesAFileOrLink) {
  // "Data error!" is printed and counted as ever, and the entry counts as
  // extracted; but the damaged data is kept only where nothing stood. A file
  // or a link at the target stays exactly as it was, and nothing else remains.
  pack::HeaderFields h = file_header("A.TXT", kEntryStamp);
  h.original_size = 5;
  h.file_crc = crc32_of(bytes_of("hello")) ^ 1;
  h.file_mode = 0x21;
  write_program(raw_archive({}, {h}, {bytes_of("hello")}));
  const fs::path outside = tmp_ / "outside.txt";
  const OldFile old;
  for (const char* standing : {"nothing", "a file", "a link", "a dangling link"}) {
    SCOPED_TRACE(standing);
    // Wine shows a host's link to a file as that file, and a dangling one as
    // nothing: what Windows would do with a symbolic link there, it cannot show.
    if (under_wine() && std::string_view(standing) == "a dangling link") continue;
    empty_work();
    const std::string what = standing;
    if (what == "a file") old.make(work_ / "A.TXT");
    if (what == "a link") {
      old.make(outside);
      fs::create_symlink(outside, work_ / "A.TXT");
    }
    if (what == "a dangling link") fs::create_symlink("nowhere", work_ / "A.TXT");
    RunOptions options;
    options.cwd = work_;
    RunResult r = run_program(GetParam(), program_, {"-xiy"}, options);
    EXPECT_EQ(r.out, prelude() + "Extracting A.TXT\nUnstoring     " + byte_count(5) + "Data error!\n" +
                         count_line(1) + errors_line(1));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(files_in(work_), std::set<std::string>{"A.TXT"});
    if (what == "nothing") {
      // The damaged file, complete, with its date-time and attributes.
      EXPECT_EQ(read_text(work_ / "A.TXT"), "hello");
      EXPECT_EQ(status_of(work_ / "A.TXT").st_mtime, local_seconds(2001, 2, 3, 4, 5, 6));
      EXPECT_EQ(status_of(work_ / "A.TXT").st_mode & 0222, 0u);
    } else if (what == "a file") {
      old.expect_intact(work_ / "A.TXT");
    } else {
      EXPECT_EQ(fs::read_symlink(work_ / "A.TXT"), what == "a link" ? outside : fs::path("nowhere"));
      if (what == "a link") old.expect_intact(outside);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ExtractFaultsTest, kEveryProgram, program_kind_name);

}  // namespace
}  // namespace ruvedi::test
