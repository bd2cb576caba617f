// End-to-end tests of what the extension records give an extraction
// (docs/format.md), through ruvedi-host and both stubs: permission bits less
// the umask, exact times across time zones and beyond the DOS years, folder
// bits and dates given after their contents, symbolic links made at the end
// of the run and never followed, the parts of a large file joined into one,
// and records that are damaged or hostile: ignored for their entry with one
// error, never trusted. Archives come from ruvedi-pack (--archive-only, then
// put behind each program) for the round trips, and are built here for the
// cases no packer writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/crc32.h"
#include "archive/extension_records.h"
#include "archive/format.h"
#include "archive/header_reader.h"
#include "pack/output/archive_writer.h"
#include "support/archive_entries.h"
#include "support/both_programs.h"
#include "support/extract_fixture.h"
#include "support/record_bytes.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- Records ---------------------------------------------------------------------

FixtureEntry link_entry(const std::string& name, const std::string& target) {
  return with_records(stored(name, target), {attributes_record(0777, 1600000000), link_record()});
}
// A part of a file in parts, as ruvedi-pack writes them, but of any size.
FixtureEntry part_entry(const std::string& name, std::string_view data, uint64_t offset, uint64_t whole) {
  return with_records(stored(name, data), {attributes_record(0640, 1700000000, 5), part_record(offset, whole)});
}

// ---- What stands on disk -----------------------------------------------------------

struct stat lstatus_of(const fs::path& path) {
  struct stat status = {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}
unsigned mode_of(const fs::path& path) { return lstatus_of(path).st_mode & 07777; }

struct Instant {
  int64_t seconds;
  long nanoseconds;
  bool operator==(const Instant&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Instant& t) { return out << t.seconds << "." << t.nanoseconds; }

Instant mtime_of(const fs::path& path) {
  struct stat status = lstatus_of(path);
  return {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}
void set_mtime(const fs::path& path, Instant t) {
  const struct timespec times[2] = {{static_cast<time_t>(t.seconds), t.nanoseconds},
                                    {static_cast<time_t>(t.seconds), t.nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The temporary files of an extraction ("NAME.ruvedi-XXXXXX") anywhere below root.
std::vector<std::string> temporary_files_below(const fs::path& root) {
  std::vector<std::string> found;
  for (const std::string& name : tree_of(root))
    if (name.find(".ruvedi-") != std::string::npos) found.push_back(name);
  return found;
}

RunOptions answering(const std::string& answers) {
  RunOptions options;
  options.stdin_text = answers;
  return options;
}

std::string testing_lines(const std::string& name, size_t size) {
  return "Testing " + name + "\n" + byte_count(size) + "OK   \n";
}

// ---- Fixture -------------------------------------------------------------------------

class ExtractRecordsTest : public ExtractFixture, public ::testing::WithParamInterface<ProgramKind> {
 protected:
  void write_archive(const Bytes& archive) { write_program_file(program_, archive, GetParam()); }
  void write_entries(const std::vector<FixtureEntry>& entries, const pack::HeaderFields& main = main_header()) {
    write_archive(build_archive(main, entries));
  }
  // The program run in the working folder (or options.cwd).
  RunResult run_here(const std::vector<std::string>& args, RunOptions options = {}) {
    if (!options.cwd) options.cwd = work_;
    return run_program(GetParam(), program_, args, options);
  }
  // ruvedi-pack's bare archive of the folder "in" below sources_, with the options given.
  Bytes pack_sources(std::vector<std::string> options = {}) {
    const fs::path output = tmp_ / "packed.vek";
    std::vector<std::string> argv{pack_program().string(), "-q", "--archive-only"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {output.string(), "in"});
    RunOptions in_sources;
    in_sources.cwd = sources_;
    RunResult packed = run(argv, in_sources);
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return read_file(output);
  }
  // What a run prints before the entries of an archive ruvedi-pack made: its
  // date is the packer's.
  std::string packed_prelude(const Bytes& archive) {
    char date[20];
    format_date_time(date, read_archive(archive, 0).main_header.timestamp);
    return banner(program_.filename().string()) + "Processing archive: " + dos_spelling(program_) +
           "\nArchive date      : " + date + "\n";
  }
  // The transcript of an extraction with -iy into an empty folder, every entry extracted.
  std::string extraction_lines(const Bytes& archive) {
    std::string text;
    for (const ArchiveEntry& entry : read_archive_entries(archive, 0)) {
      std::string name = entry.name;
      std::replace(name.begin(), name.end(), '/', '\\');
      text += "Extracting " + name + "\n" + (entry.method == 0 ? "Unstoring     " : "Uncompressing ") +
              byte_count(entry.original_size) + "OK   \n";
    }
    return text;
  }

  fs::path sources_ = tmp_ / "src";
};

// ---- Permission bits -------------------------------------------------------------------

TEST_P(ExtractRecordsTest, PermissionBitsComeBackLessTheUmask) {
  struct Item {
    std::string name;  // below in/; folders end in '/'
    unsigned mode;
  };
  // Set-ID and sticky bits are never stored, so never restored.
  const Item items[] = {{"run.sh", 0755},   {"data.txt", 0644},  {"secret", 0600},   {"locked", 0444},
                        {"setuid", 04755},  {"private/", 0700},  {"shared/", 0755},  {"sticky/", 01777}};
  fs::create_directories(sources_ / "in");
  for (const Item& item : items) {
    if (item.name.ends_with('/')) {
      fs::create_directories(sources_ / "in" / item.name);
      write_file(sources_ / "in" / item.name / "inside", "x");
      chmod((sources_ / "in" / item.name / "inside").c_str(), 0664);
    } else {
      write_file(sources_ / "in" / item.name, item.name);
    }
    ASSERT_EQ(chmod((sources_ / "in" / item.name).c_str(), item.mode), 0);
  }
  chmod((sources_ / "in").c_str(), 0750);
  write_archive(pack_sources());

  for (unsigned umask : {022u, 077u}) {
    SCOPED_TRACE(umask);
    reset_work();
    RunOptions options;
    options.umask = umask;
    RunResult r = run_here({"-yi"}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(mode_of(work_ / "in"), 0750 & ~umask);
    for (const Item& item : items) {
      EXPECT_EQ(mode_of(work_ / "in" / item.name), item.mode & 0777 & ~umask) << item.name;
      if (item.name.ends_with('/')) {
        EXPECT_EQ(mode_of(work_ / "in" / item.name / "inside"), 0664 & ~umask);
      }
    }
  }
}

// Made with the owner's full access, a read-only folder takes its bits only
// after its files are in it; the user who extracts is not root, whom no bit
// would stop.
TEST_P(ExtractRecordsTest, AReadOnlyFolderHoldsItsFiles) {
  fs::create_directories(sources_ / "in/ro/deeper");
  write_file(sources_ / "in/ro/a.txt", "a");
  write_file(sources_ / "in/ro/deeper/b.txt", "b");
  write_file(sources_ / "in/ro/locked.txt", "c");
  chmod((sources_ / "in/ro/a.txt").c_str(), 0644);
  chmod((sources_ / "in/ro/deeper/b.txt").c_str(), 0600);
  chmod((sources_ / "in/ro/locked.txt").c_str(), 0444);
  chmod((sources_ / "in/ro/deeper").c_str(), 0500);
  chmod((sources_ / "in/ro").c_str(), 0555);
  chmod((sources_ / "in").c_str(), 0755);
  const Bytes archive = pack_sources();
  write_archive(archive);
  hand_work_to_nobody();

  RunOptions options;
  options.as_nobody = true;
  options.umask = 022;
  RunResult r = run_here({"-yi"}, options);
  EXPECT_EQ(r.out, packed_prelude(archive) + extraction_lines(archive) + count_line(6));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_text(work_ / "in/ro/a.txt"), "a");
  EXPECT_EQ(read_text(work_ / "in/ro/deeper/b.txt"), "b");
  EXPECT_EQ(mode_of(work_ / "in/ro"), 0555u);
  EXPECT_EQ(mode_of(work_ / "in/ro/deeper"), 0500u);
  EXPECT_EQ(mode_of(work_ / "in/ro/a.txt"), 0644u);
  EXPECT_EQ(mode_of(work_ / "in/ro/deeper/b.txt"), 0600u);
  EXPECT_EQ(mode_of(work_ / "in/ro/locked.txt"), 0444u);
  EXPECT_EQ(lstatus_of(work_ / "in/ro").st_uid, kNobody);
  // Let the fixture remove what nobody made read-only.
  chmod((work_ / "in/ro/deeper").c_str(), 0700);
  chmod((work_ / "in/ro").c_str(), 0700);
}

// ---- Exact times ---------------------------------------------------------------------

// The same instant wherever the archive is extracted, before 1980 and after
// 2107 too, for files, folders (after their contents) and links.
TEST_P(ExtractRecordsTest, ExactTimesAreTheSameInstantInEveryTimeZone) {
  struct Item {
    std::string name;  // below in/; folders end in '/'; a link's target after '@'
    Instant time;
  };
  const Item items[] = {
      {"now.txt", {1700000000, 123456789}},
      {"1970.txt", {86399, 999999999}},         // 1970-01-01 23:59:59.999999999
      {"1969.txt", {-1, 5}},                     // the last second of 1969
      {"2200.txt", {7258118400, 250000000}},     // 2200-01-01
      {"dated/", {1600000000, 42}},
      {"dated/inside.txt", {1600000001, 0}},
      {"link@now.txt", {1650000000, 777}},
  };
  fs::create_directories(sources_ / "in");
  for (const Item& item : items) {
    const fs::path path = sources_ / "in" / item.name.substr(0, item.name.find('@'));
    if (item.name.ends_with('/')) {
      fs::create_directories(path);
    } else if (item.name.find('@') != std::string::npos) {
      fs::create_symlink(item.name.substr(item.name.find('@') + 1), path);
    } else {
      write_file(path, item.name);
    }
  }
  // Deepest first, so that the folders keep their times.
  for (auto it = std::rbegin(items); it != std::rend(items); ++it)
    set_mtime(sources_ / "in" / it->name.substr(0, it->name.find('@')), it->time);
  set_mtime(sources_ / "in", {1500000000, 999});
  write_archive(pack_sources());

  for (const char* zone : {"TZ=UTC", "TZ=Asia/Tokyo"}) {
    SCOPED_TRACE(zone);
    reset_work();
    RunOptions options;
    options.environment = std::vector<std::string>{zone};
    RunResult r = run_here({"-yi"}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const Item& item : items)
      EXPECT_EQ(mtime_of(work_ / "in" / item.name.substr(0, item.name.find('@'))), item.time) << item.name;
    EXPECT_EQ(mtime_of(work_ / "in"), (Instant{1500000000, 999}));
    EXPECT_EQ(fs::read_symlink(work_ / "in/link"), "now.txt");
  }
}

// u and f compare the exact time of an A record with the target's, to the
// nanosecond; the entry's DOS date-time (here far in the future) no longer
// counts.
TEST_P(ExtractRecordsTest, TheOverwriteRulesCompareExactTimes) {
  const Instant entry_time{1700000000, 600000000};
  FixtureEntry entry = with_records(stored("A.TXT", "new", dos_date_time(2100, 1, 1, 0, 0, 0)),
                                    {attributes_record(0644, entry_time.seconds, 600000000)});
  write_entries({entry});
  struct Row {
    const char* what;
    Instant target;
    std::string args;
    std::string answers;
    bool replaced;
    std::string lines;
  };
  const std::string skipped_same = padded("A.TXT") + " is same or newer, Skipped A.TXT\n";
  const Row rows[] = {
      {"u, older by half a second", {1700000000, 100000000}, "-xiuy", "", true, stored_entry_lines("A.TXT", 3)},
      {"u, the same instant", entry_time, "-xiuy", "", false, skipped_same},
      {"u, newer by a nanosecond", {1700000000, 600000001}, "-xiuy", "", false, skipped_same},
      {"f, newer by a second", {1700000001, 0}, "-xify", "", false, skipped_same},
      {"f, older by a second", {1699999999, 900000000}, "-xify", "", true, stored_entry_lines("A.TXT", 3)},
      {"the question, older", {1700000000, 0}, "-xi", "n\n", false,
       padded("A.TXT") + " exists, Overwrite? Skipped A.TXT\n"},
      {"the question, the same instant", entry_time, "-xi", "n\n", false,
       padded("A.TXT") + " is same or newer, Overwrite? Skipped A.TXT\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reset_work();
    write_file(work_ / "A.TXT", "old");
    set_mtime(work_ / "A.TXT", row.target);
    RunOptions options;
    options.stdin_text = row.answers;
    RunResult r = run_here({row.args}, options);
    EXPECT_EQ(r.out, prelude() + row.lines + count_line(row.replaced ? 1 : 0));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_text(work_ / "A.TXT"), row.replaced ? "new" : "old");
    EXPECT_EQ(mtime_of(work_ / "A.TXT"), row.replaced ? entry_time : row.target);
  }
}

// ---- Symbolic links ---------------------------------------------------------------------

// in/ with a file, a folder, and links to them: relative, absolute (outside
// the tree), dangling, and to a folder.
void make_linked_tree(const fs::path& sources, const fs::path& outside) {
  fs::create_directories(sources / "in/sub");
  write_file(sources / "in/target.txt", "hello\n");
  write_file(sources / "in/sub/x", "x");
  fs::create_symlink("target.txt", sources / "in/rel");
  fs::create_symlink(outside, sources / "in/abs");
  fs::create_symlink("nowhere/at/all", sources / "in/gone");
  fs::create_symlink("sub", sources / "in/into");
  int64_t t = 1650000000;
  for (const char* link : {"rel", "abs", "gone", "into"}) set_mtime(sources / "in" / link, {t += 10, 123});
}

TEST_P(ExtractRecordsTest, LinksComeBackAsLinksAndReplaceLinksNeverFollowed) {
  const fs::path outside = tmp_ / "outside.txt";
  write_file(outside, "not yours");
  make_linked_tree(sources_, outside);
  const Bytes archive = pack_sources();
  write_archive(archive);
  const std::set<std::string> tree{"in/",      "in/abs@", "in/gone@", "in/into@",
                                   "in/rel@",  "in/sub/", "in/sub/x", "in/target.txt"};

  RunResult r = run_here({"-yi"});
  EXPECT_EQ(r.out, packed_prelude(archive) + extraction_lines(archive) + count_line(8));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(tree_of(work_), tree);
  EXPECT_EQ(fs::read_symlink(work_ / "in/rel"), "target.txt");
  EXPECT_EQ(fs::read_symlink(work_ / "in/abs"), outside);
  EXPECT_EQ(fs::read_symlink(work_ / "in/gone"), "nowhere/at/all");
  EXPECT_EQ(fs::read_symlink(work_ / "in/into"), "sub");
  EXPECT_EQ(mtime_of(work_ / "in/rel"), (Instant{1650000010, 123}));
  EXPECT_EQ(mtime_of(work_ / "in/into"), (Instant{1650000040, 123}));
  EXPECT_EQ(read_text(outside), "not yours");

  // Again, over links of the user's that point elsewhere and a file where a
  // link goes: each is replaced, what they point to stays as it was.
  fs::remove(work_ / "in/rel");
  fs::create_symlink(outside, work_ / "in/rel");
  fs::remove(work_ / "in/abs");
  write_file(work_ / "in/abs", "a file of the user's");
  fs::remove(work_ / "in/gone");
  fs::create_symlink("../../outside.txt", work_ / "in/gone");
  r = run_here({"-yi"});
  EXPECT_EQ(r.out, packed_prelude(archive) + extraction_lines(archive) + count_line(8));
  EXPECT_EQ(tree_of(work_), tree);
  EXPECT_EQ(fs::read_symlink(work_ / "in/rel"), "target.txt");
  EXPECT_EQ(fs::read_symlink(work_ / "in/abs"), outside);
  EXPECT_EQ(fs::read_symlink(work_ / "in/gone"), "nowhere/at/all");
  EXPECT_EQ(read_text(outside), "not yours");
  EXPECT_EQ(temporary_files_below(work_), std::vector<std::string>{});

  // Without y, a link is asked about like a file (it has no date-time: the
  // entry is newer); No keeps the old one.
  fs::remove(work_ / "in/rel");
  fs::create_symlink(outside, work_ / "in/rel");
  r = run_here({"-xi", "rel"}, answering("n\n"));
  EXPECT_EQ(r.out, packed_prelude(archive) + padded("in\\rel") + " exists, Overwrite? Skipped in\\rel\n" + count_line(0));
  EXPECT_EQ(fs::read_symlink(work_ / "in/rel"), outside);

  // A folder where a link goes is left alone.
  fs::remove(work_ / "in/gone");
  fs::create_directory(work_ / "in/gone");
  r = run_here({"-xiy", "gone"});
  EXPECT_EQ(r.out, packed_prelude(archive) + "Can't make link in\\gone\nSkipped in\\gone\n" + count_line(0) + errors_line(1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(work_ / "in/gone")));
}

TEST_P(ExtractRecordsTest, WithFollowLinksTheFilesComeBackInsteadOfTheLinks) {
  const fs::path outside = tmp_ / "outside.txt";
  write_file(outside, "not yours");
  make_linked_tree(sources_, outside);
  write_archive(pack_sources({"-L", "--exclude", "gone"}));
  RunResult r = run_here({"-yi"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"in/", "in/abs", "in/into/", "in/into/x", "in/rel", "in/sub/",
                                                   "in/sub/x", "in/target.txt"}));
  EXPECT_EQ(read_text(work_ / "in/rel"), "hello\n");
  EXPECT_EQ(read_text(work_ / "in/abs"), "not yours");
}

// A crafted archive whose links come before entries under their names: the
// later entries find nothing there and make what they need (a folder, a
// file), inside the destination; the links then cannot be made, and nothing
// is ever written through them.
TEST_P(ExtractRecordsTest, ALinkBeforeAnEntryUnderItsNameCannotBeMade) {
  const fs::path outside = tmp_ / "outside";
  fs::create_directory(outside);
  write_entries({link_entry("A", outside.string()), stored("A\\EVIL.TXT", "evil"),
                 link_entry("B", "../outside/b.txt"), stored("B", "plain"),
                 link_entry("C\\D", "d"), link_entry("C", outside.string())});
  RunResult r = run_here({"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("A", outside.string().size()) +
                       stored_entry_lines("A\\EVIL.TXT", 4) + stored_entry_lines("B", 16) +
                       stored_entry_lines("B", 5) + stored_entry_lines("C\\D", 1) +
                       "Can't make link C\nSkipped C\n" +
                       "Can't make link A\nCan't make link B\n" + count_line(3) + errors_line(3));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(tree_of(outside), std::set<std::string>{});
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"A/", "A/EVIL.TXT", "B", "C/", "C/D@"}));
  EXPECT_EQ(read_text(work_ / "B"), "plain");
  EXPECT_EQ(fs::read_symlink(work_ / "C/D"), "d");

  // A link of the user's on the way is followed while the entries are
  // extracted; once the archive's links are made, none is: E\F, which would
  // now lead through the archive's E, cannot be made.
  reset_work();
  fs::create_directory(work_ / "real");
  fs::create_directory_symlink("real", work_ / "E");
  write_entries({link_entry("E", outside.string()), link_entry("E\\F", "f")});
  r = run_here({"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("E", outside.string().size()) + stored_entry_lines("E\\F", 1) +
                       "Can't make link E\\F\n" + count_line(1) + errors_line(1));
  EXPECT_EQ(tree_of(outside), std::set<std::string>{});
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"E@", "real/"}));
  EXPECT_EQ(fs::read_symlink(work_ / "E"), outside);
}

// A damaged target is never made; a link that cannot be one (no target, or a
// target longer than a path) is refused before its data.
TEST_P(ExtractRecordsTest, ALinkWithoutAUsableTargetIsNeverMade) {
  pack::HeaderFields header = link_entry("DAMAGED", "target").header;
  header.original_size = header.compressed_size = 6;
  header.file_crc = crc32_of(bytes_of("target")) ^ 1;
  Bytes archive;
  {
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main_header());
    writer.write_file_header(header);
    writer.write_data(bytes_of("target"));
    writer.write_stored_entry(link_entry("EMPTY", "").header, {});
    const std::string long_target(4096, 'x');
    writer.write_stored_entry(link_entry("LONG", long_target).header, bytes_of(long_target));
    writer.write_end_marker();
  }
  write_archive(archive);
  RunResult r = run_here({"-xiy"});
  EXPECT_EQ(r.out, prelude() + "Extracting DAMAGED\nUnstoring     " + byte_count(6) + "Data error!\n" +
                       "Can't make link EMPTY\nSkipped EMPTY\nCan't make link LONG\nSkipped LONG\n" + count_line(0) +
                       errors_line(3));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(tree_of(work_), std::set<std::string>{});
}

// ---- Files in parts -----------------------------------------------------------------------

TEST_P(ExtractRecordsTest, PartsAreJoinedIntoOneFileAndCountOnce) {
  write_entries({part_entry("BIG", "0123", 0, 12), part_entry("BIG.part2", "4567", 4, 12),
                 part_entry("BIG.part3", "89ab", 8, 12), stored("LAST", "z")});
  const std::string lines = stored_entry_lines("BIG", 4) + "Extracting " + padded("BIG.part2") + " to BIG\nUnstoring     " +
                            byte_count(4) + "OK   \nExtracting " + padded("BIG.part3") + " to BIG\nUnstoring     " + byte_count(4) +
                            "OK   \n";
  RunResult r = run_here({"-xiy"});
  EXPECT_EQ(r.out, prelude() + lines + stored_entry_lines("LAST", 1) + count_line(2));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"BIG", "LAST"}));
  EXPECT_EQ(read_text(work_ / "BIG"), "0123456789ab");
  EXPECT_EQ(mode_of(work_ / "BIG"), 0640u);
  EXPECT_EQ(mtime_of(work_ / "BIG"), (Instant{1700000000, 5}));

  // The later parts follow their first part, whatever the patterns say of their names.
  reset_work();
  r = run_here({"-xiy", "BIG"});
  EXPECT_EQ(r.out, prelude() + lines + count_line(1));
  EXPECT_EQ(read_text(work_ / "BIG"), "0123456789ab");
  reset_work();
  r = run_here({"-xiy", "*.PART2", "LAST"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("LAST", 1) + count_line(1));

  r = run_here({"-ti"});
  EXPECT_EQ(r.out, prelude() + testing_lines("BIG", 4) + testing_lines("BIG.part2", 4) +
                       testing_lines("BIG.part3", 4) + testing_lines("LAST", 1) + count_line(2));
}

// A file whose parts do not all arrive, in order, directly after each other,
// leaves nothing behind: one error for the file, one for each part that
// continues nothing. A file that stood there stays as it was.
TEST_P(ExtractRecordsTest, AFileWhosePartsDoNotContinueLeavesNothingBehind) {
  const std::string missing = "Missing parts of BIG\n";
  const std::string stray = "Part out of sequence, Skipped BIG.part2\n";
  const std::string part2_lines = "Extracting " + padded("BIG.part2") + " to BIG\nUnstoring     " + byte_count(4) + "OK   \n";
  struct Row {
    const char* what;
    std::vector<FixtureEntry> entries;
    std::string lines;
    int errors;
  };
  const Row rows[] = {
      {"the last part missing",
       {part_entry("BIG", "0123", 0, 12), part_entry("BIG.part2", "4567", 4, 12), stored("LAST", "z")},
       stored_entry_lines("BIG", 4) + part2_lines + missing + stored_entry_lines("LAST", 1), 1},
      {"the archive ends", {stored("LAST", "z"), part_entry("BIG", "0123", 0, 12)},
       stored_entry_lines("LAST", 1) + stored_entry_lines("BIG", 4) + missing, 1},
      {"another entry between",
       {part_entry("BIG", "0123", 0, 12), stored("LAST", "z"), part_entry("BIG.part2", "4567", 4, 12)},
       stored_entry_lines("BIG", 4) + missing + stored_entry_lines("LAST", 1) + stray, 2},
      {"a gap", {part_entry("BIG", "0123", 0, 12), part_entry("BIG.part2", "4567", 5, 12), stored("LAST", "z")},
       stored_entry_lines("BIG", 4) + missing + stray + stored_entry_lines("LAST", 1), 2},
      {"another whole size",
       {part_entry("BIG", "0123", 0, 12), part_entry("BIG.part2", "4567", 4, 13), stored("LAST", "z")},
       stored_entry_lines("BIG", 4) + missing + stray + stored_entry_lines("LAST", 1), 2},
      {"no first part", {part_entry("BIG.part2", "4567", 4, 12), stored("LAST", "z")},
       stray + stored_entry_lines("LAST", 1), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reset_work();
    write_file(work_ / "BIG", "the user's own");
    write_entries(row.entries);
    RunResult r = run_here({"-xiy"});
    EXPECT_EQ(r.out, prelude() + row.lines + count_line(1) + errors_line(row.errors));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(tree_of(work_), (std::set<std::string>{"BIG", "LAST"}));
    EXPECT_EQ(read_text(work_ / "BIG"), "the user's own");
  }
}

// Damaged data in a part gives the whole file up: the later parts are
// passed over, and so are those of a file whose first part was refused.
TEST_P(ExtractRecordsTest, ADamagedOrRefusedPartGivesTheWholeFileUp) {
  Bytes archive;
  {
    pack::ArchiveWriter writer(archive);
    writer.write_main_header(main_header());
    for (const FixtureEntry& part : {part_entry("BIG", "0123", 0, 12), part_entry("BIG.part2", "4567", 4, 12),
                                     part_entry("BIG.part3", "89ab", 8, 12)}) {
      pack::HeaderFields header = part.header;
      header.original_size = header.compressed_size = 4;
      header.file_crc = crc32_of(part.data) ^ (part.header.name == "BIG.part2" ? 1 : 0);
      writer.write_file_header(header);
      writer.write_data(part.data);
    }
    writer.write_stored_entry(stored("LAST", "z").header, bytes_of("z"));
    writer.write_end_marker();
  }
  write_archive(archive);
  write_file(work_ / "BIG", "the user's own");
  RunResult r = run_here({"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("BIG", 4) + "Extracting " + padded("BIG.part2") + " to BIG\nUnstoring     " +
                       byte_count(4) + "Data error!\nSkipped BIG.part3\n" + stored_entry_lines("LAST", 1) +
                       count_line(1) + errors_line(1));
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"BIG", "LAST"}));
  EXPECT_EQ(read_text(work_ / "BIG"), "the user's own");

  // An answer No to the first part passes the others over (the file there
  // is newer than the entry, LAST as old).
  r = run_here({"-xi"}, answering("n\nn\n"));
  EXPECT_EQ(r.out, prelude() + padded("BIG") + " is same or newer, Overwrite? Skipped BIG\nSkipped BIG.part2\n" +
                       "Skipped BIG.part3\n" + padded("LAST") + " is same or newer, Overwrite? Skipped LAST\n" +
                       count_line(0));
  EXPECT_EQ(r.exit_code, 0);
}

// ---- Damaged and hostile records ------------------------------------------------------------

// Where a record's bytes lie in an archive: the first place they occur.
size_t find_bytes(const Bytes& archive, const Bytes& bytes) {
  auto at = std::search(archive.begin(), archive.end(), bytes.begin(), bytes.end());
  EXPECT_NE(at, archive.end());
  return static_cast<size_t>(at - archive.begin());
}

// One fault put into the record of an archive that holds it once.
enum class Fault { kCutShort, kSignatureOnly, kBitInKind, kBitInPayload, kBitInCrc, kOneByteMore, kHuge, kTwice };
const Fault kFaults[] = {Fault::kCutShort,     Fault::kSignatureOnly, Fault::kBitInKind, Fault::kBitInPayload,
                         Fault::kBitInCrc,     Fault::kOneByteMore,   Fault::kHuge,      Fault::kTwice};
const char* fault_name(Fault fault) {
  const char* names[] = {"cut short", "cut to the signature", "a bit of its kind flipped", "a bit of its payload flipped",
                         "a bit of its CRC flipped", "one byte more", "60,000 bytes", "twice"};
  return names[static_cast<int>(fault)];
}

// The record as the archive is to hold it (for the faults written as they
// are, with their own CRC), and the change made to the archive's bytes after
// (for those whose CRC must no longer match).
std::vector<Bytes> faulty_records(const Bytes& record, Fault fault) {
  Bytes changed = record;
  switch (fault) {
    case Fault::kOneByteMore:
      changed.push_back(0);
      return {changed};
    case Fault::kHuge:
      changed.resize(60000, 'x');
      return {changed};
    case Fault::kTwice:
      return {record, record};
    case Fault::kSignatureOnly:
      changed.resize(2);  // ours, but of no kind
      return {changed};
    default:
      return {record};
  }
}
void damage_in_place(Bytes& archive, const Bytes& record, Fault fault) {
  if (fault != Fault::kCutShort && fault != Fault::kBitInKind && fault != Fault::kBitInPayload &&
      fault != Fault::kBitInCrc)
    return;
  const size_t at = find_bytes(archive, record);
  switch (fault) {
    case Fault::kCutShort: {
      // The last byte of the record goes, its CRC stays: the size word says one less.
      archive.erase(archive.begin() + static_cast<long>(at + record.size() - 1));
      uint16_t size = static_cast<uint16_t>(record.size() - 1);
      archive[at - 2] = static_cast<uint8_t>(size);
      archive[at - 1] = static_cast<uint8_t>(size >> 8);
      break;
    }
    case Fault::kBitInKind:
      archive[at + 2] ^= 0x01;  // 'A' becomes '@', 'L' 'M', 'S' 'R', 'X' 'Y'
      break;
    case Fault::kBitInPayload:
      archive[at + record.size() - 1] ^= 0x40;
      break;
    case Fault::kBitInCrc:
      archive[at + record.size() + 2] ^= 0x80;
      break;
    default:
      break;
  }
}

// Each kind of record with each fault, through a test and an extraction: the
// record is ignored for its entry, "Bad extension record for NAME" comes
// before the entry's own lines (for the main header's, at the end of the
// entries), one error; a listing says nothing. What the record would have
// given is not given: the file keeps the mode and DOS date-time an archive
// without records gives, a link comes out as a file holding its target, a
// part as a file of its own, and no command runs.
TEST_P(ExtractRecordsTest, ADamagedRecordIsIgnoredWithOneError) {
  const Instant record_time{1234567890, 5};
  const Bytes file_a = attributes_record(0700, record_time.seconds, 5);
  const Bytes folder_a = attributes_record(0700, 1234567890, 6);
  const Bytes link_l = link_record();
  const Bytes part_s = part_record(0, 1);  // a whole file in one part
  const Bytes main_x = command_record(0, "touch ran");
  struct Kind {
    const char* what;
    Bytes record;
    std::string name;  // the entry whose record it is ("" for the main header)
  };
  const Kind kinds[] = {{"A of a file", file_a, "F.TXT"},
                        {"A of a folder", folder_a, "D"},
                        {"L", link_l, "L"},
                        {"S", part_s, "P"},
                        {"X", main_x, ""}};
  for (const Kind& kind : kinds) {
    for (Fault fault : kFaults) {
      SCOPED_TRACE(std::string(kind.what) + ", " + fault_name(fault));
      const std::vector<Bytes> records = faulty_records(kind.record, fault);
      auto records_of = [&](const std::string& name, Bytes good) {
        return name == kind.name ? records : std::vector<Bytes>{std::move(good)};
      };
      pack::HeaderFields main = main_header();
      if (kind.name.empty()) main.extended_headers = records;
      FixtureEntry link = stored("L", "F.TXT");
      link.header.extended_headers = records_of("L", link_l);
      Bytes archive = build_archive(main, {folder_entry("D", records_of("D", folder_a)),
                                           with_records(stored("F.TXT", "f"), records_of("F.TXT", file_a)), link,
                                           with_records(stored("P", "p"), records_of("P", part_s))});
      damage_in_place(archive, kind.record, fault);
      write_archive(archive);
      const std::string bad = kind.name.empty() ? "" : "Bad extension record for " + kind.name + "\n";
      auto before = [&](const std::string& name) { return name == kind.name ? bad : std::string(); };

      RunResult listed = run_here({"-l"});
      EXPECT_EQ(listed.out.find("Bad extension"), std::string::npos) << listed.out;
      EXPECT_EQ(listed.exit_code, 0);

      RunResult tested = run_here({"-ti"});
      // The main header's record (kind.name empty) is reported as soon as the
      // archive's date and comment are shown, under its stored name.
      const std::string main_bad = kind.name.empty() ? "Bad extension record for FIXTURE.RUN\n" : "";
      EXPECT_EQ(tested.out, prelude() + main_bad + before("D") + testing_lines("D", 0) + before("F.TXT") +
                                testing_lines("F.TXT", 1) + before("L") + testing_lines("L", 5) + before("P") +
                                testing_lines("P", 1) + count_line(4) + errors_line(1));
      EXPECT_EQ(tested.exit_code, 1);

      reset_work();
      RunOptions options;
      options.umask = 022;
      RunResult extracted = run_here({"-xiy"}, options);
      EXPECT_EQ(extracted.out, prelude() + main_bad + before("D") + stored_entry_lines("D", 0) + before("F.TXT") +
                                   stored_entry_lines("F.TXT", 1) + before("L") + stored_entry_lines("L", 5) +
                                   before("P") + stored_entry_lines("P", 1) + count_line(4) + errors_line(1));
      EXPECT_EQ(extracted.exit_code, 1);
      const bool a_ignored = kind.name == "F.TXT";
      EXPECT_EQ(mode_of(work_ / "F.TXT"), a_ignored ? 0644u : 0700u);
      const Instant dos_time{local_seconds(2001, 2, 3, 4, 5, 6), 0};
      EXPECT_EQ(mtime_of(work_ / "F.TXT"), a_ignored ? dos_time : record_time);
      EXPECT_EQ(mode_of(work_ / "D"), kind.name == "D" ? 0755u : 0700u);
      EXPECT_EQ(fs::is_symlink(work_ / "L"), kind.name != "L");
      EXPECT_EQ(read_text(work_ / "P"), "p");
      EXPECT_FALSE(fs::exists(work_ / "ran"));
    }
  }
}

// A record of a kind this program does not know, whole and sound, is left
// alone without a word, as are the extended headers of other writers.
TEST_P(ExtractRecordsTest, UnknownKindsAndOtherWritersHeadersAreLeftAlone) {
  Bytes unknown = {'R', 'V', 'Z', 1, 2, 3};
  write_entries({with_records(stored("F.TXT", "f"), {unknown, attributes_record(0600, 1234567890), {'x', 'y'}})},
                [] {
                  pack::HeaderFields main = main_header();
                  main.extended_headers = {{'R', 'V', 'q'}, Bytes(300, 0)};
                  return main;
                }());
  RunOptions options;
  options.umask = 022;
  RunResult r = run_here({"-xiy"}, options);
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("F.TXT", 1) + count_line(1));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(mode_of(work_ / "F.TXT"), 0600u);
  EXPECT_EQ(mtime_of(work_ / "F.TXT"), (Instant{1234567890, 0}));
}

// The first display of an entry of 4 GiB - 64 KiB (a large file's part) is
// 0%: the ratio takes signed 32-bit sizes, and before an entry of 2 GiB and
// more was measured in halves it read "-3276%".
TEST_P(ExtractRecordsTest, TheProgressOfAnEntryOf4GiBStartsAt0) {
  Bytes data(26624, 'z');
  pack::HeaderFields header = file_header("HUGE.IMG");
  header.original_size = 0xFFFF0000u;
  header.compressed_size = static_cast<uint32_t>(data.size());
  header.file_crc = 0;
  Bytes archive;
  pack::ArchiveWriter writer(archive);
  writer.write_main_header(main_header());
  writer.write_file_header(header);
  writer.write_data(data);
  writer.write_end_marker();
  write_archive(archive);
  RunResult r = run_here({"-t"});
  const std::string zero = "   0%\b\b\b\b\b";
  EXPECT_EQ(r.out, prelude() + "Testing HUGE.IMG\n" + byte_count(0xFFFF0000u) + zero + zero + "Data error!\n" +
                       count_line(1) + errors_line(1));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ExtractRecordsTest, kBothPrograms, program_kind_name);

// ---- A file of 4.5 GiB ---------------------------------------------------------------------

// A sparse file of 4.5 GiB with marks at its ends, across the boundary of its
// two parts (4 GiB - 64 KiB) and across 4 GiB, packed by ruvedi-pack and
// extracted by this machine's stub (under qemu-user the other's would take
// minutes): one file of the whole size, the marks where they were and zeros
// around them, its mode and time, no temporary file left, bounded memory, and
// a progress display that never leaves 0..100%.
TEST(ExtractLargeFile, AFileOf4Point5GiBComesBackWhole) {
#ifndef __OPTIMIZE__
  // Built without optimisation (the debug and sanitizer presets), the packer
  // takes minutes to compress 4.5 GiB.
  GTEST_SKIP() << "needs the optimised packer of the release build";
#endif
  constexpr uint64_t kSize = 4608ull << 20;
  struct Mark {
    uint64_t at;
    std::string bytes;
  };
  const Mark marks[] = {{0, "START"},
                        {0xFFFF0000ull - 3, "PARTS"},  // the second part begins at 0xFFFF0000
                        {0x100000000ull - 2, "4GiB"},
                        {kSize - 3, "END"}};
  TempDir dir;
  fs::create_directories(dir / "in");
  const fs::path source = dir / "in/disk.img";
  {
    int fd = open(source.c_str(), O_WRONLY | O_CREAT, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kSize)), 0);
    for (const Mark& mark : marks)
      ASSERT_EQ(pwrite(fd, mark.bytes.data(), mark.bytes.size(), static_cast<off_t>(mark.at)),
                static_cast<ssize_t>(mark.bytes.size()));
    close(fd);
  }
  chmod(source.c_str(), 0640);
  set_mtime(source, {1700000000, 1});
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  in_dir.timeout_seconds = 240;
  // The fastest level is the quickest on zeros too: about 8 seconds.
  RunResult packed = run({pack_program().string(), "-q", "-m3", "-j2", "out.run", "in"}, in_dir);
  ASSERT_EQ(packed.exit_code, 0) << packed.err;

  fs::create_directory(dir / "x");
  RunOptions in_x = in_dir;
  in_x.cwd = dir / "x";
  RunResult r = run({(dir / "out.run").string(), "-y"}, in_x);
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 2000);
  EXPECT_LT(r.peak_memory_kib, 16u << 10);
  const fs::path extracted = dir / "x/in/disk.img";
  EXPECT_EQ(tree_of(dir / "x"), (std::set<std::string>{"in/", "in/disk.img"}));
  ASSERT_EQ(fs::file_size(extracted), kSize);
  EXPECT_EQ(mode_of(extracted), 0640u);
  EXPECT_EQ(mtime_of(extracted), (Instant{1700000000, 1}));
  int fd = open(extracted.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (const Mark& mark : marks) {
    // The mark, and 4 KiB of zeros on either side of it (where there is room).
    const uint64_t from = mark.at < 4096 ? 0 : mark.at - 4096;
    const uint64_t to = std::min(kSize, mark.at + mark.bytes.size() + 4096);
    std::string expected(to - from, '\0');
    expected.replace(mark.at - from, mark.bytes.size(), mark.bytes);
    std::string got(to - from, 'x');
    ASSERT_EQ(pread(fd, got.data(), got.size(), static_cast<off_t>(from)), static_cast<ssize_t>(got.size()));
    EXPECT_TRUE(got == expected) << "around " << mark.at;
  }
  close(fd);

  // The transcript with its progress displays taken out; each display in 0..100%.
  std::string displays_out;
  int last = -1;
  bool in_order = true;
  for (size_t at = 0; (at = r.out.find("%\b\b\b\b\b", at)) != std::string::npos; at += 6) {
    const int percent = std::stoi(r.out.substr(at - 4, 4));
    in_order = in_order && percent >= 0 && percent <= 100 && (percent >= last || percent == 0);
    last = percent;
  }
  EXPECT_TRUE(in_order);
  const std::string displays = "[ 0-9]{3}[0-9]%\b\b\b\b\b";
  const std::string plain = std::regex_replace(r.out, std::regex(displays), "");
  EXPECT_NE(plain.find("Extracting in\\disk.img\nUncompressing 4294901760 bytes, OK   \n"
                       "Extracting in\\disk.img.part2 to in\\disk.img\nUncompressing  536936448 bytes, OK   \n"
                       "     2 file(s)\n"),
            std::string::npos)
      << plain;
}

}  // namespace
}  // namespace ruvedi::test
