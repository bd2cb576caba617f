// The extension records as ruvedi-pack writes them, read back from its
// output with the test support's archive reader and the one record checker
// (archive/extension_records.h): permission bits and exact times of files
// and folders, links stored as links or followed, the command of --run, the
// parts of a file of 4.5 GiB; and what a reader that skips the records sees:
// --dos writes the same archive without them, and the extracting program of
// today, which skips them, prints the same transcript for both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/extension_records.h"
#include "archive/format.h"
#include "pack/output/sfx_layout.h"
#include "support/archive_entries.h"
#include "support/reference_decoder.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;

RunResult pack_in(const fs::path& cwd, std::vector<std::string> args, int timeout_seconds = 60) {
  args.insert(args.begin(), pack_program().string());
  RunOptions options;
  options.cwd = cwd;
  options.timeout_seconds = timeout_seconds;
  return run(args, options);
}

// Packs (args end with OUTPUT and one INPUT) and reads the bare archive that comes out.
ArchiveContents packed_archive(const fs::path& cwd, std::vector<std::string> args) {
  const std::string output = args[args.size() - 2];
  args.insert(args.begin(), {"-q", "--archive-only"});
  RunResult result = pack_in(cwd, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return read_archive(read_file(cwd / output), 0);
}

void set_time(const fs::path& path, int64_t seconds, long nanoseconds, bool of_link = false) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                    {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, of_link ? AT_SYMLINK_NOFOLLOW : 0), 0) << path;
}

// The records of one header, each checked: every one must be ours, intact,
// sound, and of a kind that stands there once.
struct Records {
  std::map<char, ExtensionRecord> by_kind;
  std::map<char, size_t> sizes;  // m of each
  bool has(char kind) const { return by_kind.contains(kind); }
  const ExtensionRecord& operator[](char kind) const { return by_kind.at(kind); }
};
Records records_of(const ArchiveEntry& header) {
  Records records;
  RecordKinds kinds{};
  for (const ExtendedHeader& extended : header.extended_headers) {
    ExtensionRecord record;
    const RecordVerdict verdict =
        check_extension_record(extended.bytes.data(), static_cast<uint32_t>(extended.bytes.size()),
                               crc32_of(extended.bytes) == extended.crc, header.file_type, &record);
    EXPECT_EQ(verdict, kRecordTrusted) << header.name;
    note_record_kind(&kinds, record.kind);
    records.by_kind[static_cast<char>(record.kind)] = record;
    records.sizes[static_cast<char>(record.kind)] = extended.bytes.size();
  }
  for (const auto& [kind, record] : records.by_kind)
    EXPECT_TRUE(record_kind_trusted(kinds, static_cast<uint8_t>(kind))) << header.name << " " << kind;
  return records;
}

std::map<std::string, ArchiveEntry> by_name(const ArchiveContents& archive) {
  std::map<std::string, ArchiveEntry> entries;
  for (const ArchiveEntry& entry : archive.entries) entries[entry.name] = entry;
  return entries;
}

std::string data_text(const ArchiveEntry& entry) {
  if (entry.method == format::kMethodStored) return std::string(entry.data.begin(), entry.data.end());
  ReferenceResult decoded = reference_decode(entry.data, entry.original_size);
  EXPECT_TRUE(decoded.ok) << entry.name << ": " << decoded.error;
  return std::string(decoded.bytes.begin(), decoded.bytes.end());
}

// The archive as a reader that skips extended headers takes it: every block
// with its extended headers left out.
Bytes without_extended_headers(const Bytes& file, size_t at) {
  auto word = [&](size_t i) { return static_cast<size_t>(file.at(i) | file.at(i + 1) << 8); };
  auto copy = [&](Bytes& out, size_t from, size_t count) {
    out.insert(out.end(), file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(from + count));
  };
  Bytes out;
  copy(out, 0, at);
  bool main_header = true;
  while (size_t n = word(at + 2)) {
    const size_t compressed_size = main_header ? 0 : word(at + 16) | word(at + 18) << 16;
    copy(out, at, 4 + n + 4);
    at += 4 + n + 4;
    while (size_t m = word(at)) at += 2 + m + 4;
    copy(out, at, 2 + compressed_size);
    at += 2 + compressed_size;
    main_header = false;
  }
  copy(out, at, file.size() - at);
  return out;
}

// ---- Permission bits and times -------------------------------------------------

TEST(PackRecords, ModesAndExactTimesOfFilesAndFolders) {
  TempDir dir;
  struct Case {
    std::string name;  // below in/, folders end in '/'
    unsigned mode;     // as set
    int64_t seconds;
    long nanoseconds;
    unsigned stored_mode;
  };
  const Case cases[] = {
      {"run.sh", 0755, 1704067200, 123456789, 0755},
      {"data.txt", 0644, 1704067201, 0, 0644},
      {"secret", 0600, -1, 999999999, 0600},              // the last instant of 1969
      {"ancient", 0644, -2000000000, 1, 0644},           // 1906
      {"far.off", 0400, 7258118400, 5, 0400},            // 2200
      {"setuid", 04755, 1000000000, 0, 0755},            // set-ID bits are left out
      {"private/", 0700, 1600000000, 250000000, 0700},
      {"shared/", 01777, 1500000000, 0, 0777},           // and the sticky bit
      {"locked/", 0555, 4102444800, 999, 0555},          // 2100
  };
  fs::create_directories(dir / "in");
  for (const Case& c : cases) {
    if (c.name.ends_with('/')) {
      fs::create_directories(dir / "in" / c.name);
      write_file(dir / "in" / c.name / "inside", "x");  // written before the folder's time is set
    } else {
      write_file(dir / "in" / c.name, c.name);
    }
  }
  for (const Case& c : cases) {
    fs::permissions(dir / "in" / c.name, fs::perms(c.mode));
    set_time(dir / "in" / c.name, c.seconds, c.nanoseconds);
  }
  chmod((dir / "in").c_str(), 0750);
  set_time(dir / "in", 1700000000, 42);

  const ArchiveContents archive = packed_archive(dir.path(), {"out.vek", "in"});
  auto entries = by_name(archive);
  EXPECT_TRUE(archive.main_header.extended_headers.empty());
  for (const Case& c : cases) {
    std::string name = "in/" + c.name;
    if (name.ends_with('/')) name.pop_back();
    SCOPED_TRACE(name);
    ASSERT_TRUE(entries.contains(name));
    const ArchiveEntry& entry = entries[name];
    const Records records = records_of(entry);
    ASSERT_TRUE(records.has('A'));
    EXPECT_EQ(records.by_kind.size(), 1u);
    EXPECT_EQ(records['A'].mode, c.stored_mode);
    EXPECT_EQ(records['A'].seconds, c.seconds);
    EXPECT_EQ(records['A'].nanoseconds, static_cast<uint32_t>(c.nanoseconds));
    // The nanoseconds are left out when there are none.
    EXPECT_EQ(records.sizes.at('A'), c.nanoseconds == 0 ? 10u : 13u);
    EXPECT_EQ(entry.file_type, c.name.ends_with('/') ? format::kTypeDirectory : format::kTypeBinary);
  }
  const Records top = records_of(entries["in"]);
  EXPECT_EQ(top['A'].mode, 0750);
  EXPECT_EQ(top['A'].seconds, 1700000000);
  EXPECT_EQ(top['A'].nanoseconds, 42u);
  // The DOS read-only attribute is still there for the file its owner may not write.
  EXPECT_EQ(entries["in/far.off"].file_mode, format::kAttrArchive | format::kAttrReadOnly);
  EXPECT_EQ(entries["in/run.sh"].file_mode, format::kAttrArchive);
}

// ---- Symbolic links ------------------------------------------------------------

// in/
//   target.txt          "hello\n"
//   sub/x               "x"
//   rel   -> target.txt
//   abs   -> DIR/in/target.txt
//   gone  -> nowhere/at/all      (dangling)
//   into  -> sub                 (a folder)
//   long  -> 300 bytes of "../a/" repeated (compressible)
void make_links(const fs::path& dir) {
  fs::create_directories(dir / "in/sub");
  write_file(dir / "in/target.txt", "hello\n");
  write_file(dir / "in/sub/x", "x");
  fs::create_symlink("target.txt", dir / "in/rel");
  fs::create_symlink(dir / "in/target.txt", dir / "in/abs");
  fs::create_symlink("nowhere/at/all", dir / "in/gone");
  fs::create_symlink("sub", dir / "in/into");
  std::string long_target;
  while (long_target.size() < 300) long_target += "../a/";
  fs::create_symlink(long_target, dir / "in/long");
  int64_t t = 1650000000;
  for (const char* link : {"rel", "abs", "gone", "into", "long"}) set_time(dir / "in" / link, t += 10, 777, true);
}

TEST(PackRecords, LinksAreStoredAsLinksWithTheirOwnTimes) {
  TempDir dir;
  make_links(dir.path());
  // --text: a link stays binary, the file it points to does not.
  const ArchiveContents archive = packed_archive(dir.path(), {"--text", "*", "out.vek", "in"});
  auto entries = by_name(archive);
  std::vector<std::string> names;
  for (const ArchiveEntry& entry : archive.entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"in", "in/abs", "in/gone", "in/into", "in/long", "in/rel", "in/sub",
                                             "in/sub/x", "in/target.txt"}));

  struct Expected {
    std::string name;
    std::string target;
    int64_t seconds;
  };
  std::string long_target = fs::read_symlink(dir / "in/long").string();
  const Expected links[] = {{"in/rel", "target.txt", 1650000010},
                            {"in/abs", (dir / "in/target.txt").string(), 1650000020},
                            {"in/gone", "nowhere/at/all", 1650000030},
                            {"in/into", "sub", 1650000040},
                            {"in/long", long_target, 1650000050}};
  for (const Expected& link : links) {
    SCOPED_TRACE(link.name);
    const ArchiveEntry& entry = entries[link.name];
    const Records records = records_of(entry);
    EXPECT_TRUE(records.has('L'));
    EXPECT_EQ(records.by_kind.size(), 2u);
    EXPECT_EQ(records['A'].mode, 0777);
    EXPECT_EQ(records['A'].seconds, link.seconds);
    EXPECT_EQ(records['A'].nanoseconds, 777u);
    EXPECT_EQ(entry.file_type, format::kTypeBinary);
    EXPECT_EQ(entry.original_size, link.target.size());
    EXPECT_EQ(entry.file_crc, crc32_of(bytes_of(link.target)));
    EXPECT_EQ(data_text(entry), link.target);
  }
  // Compressed like any small file when that makes it smaller.
  EXPECT_NE(entries["in/long"].method, format::kMethodStored);
  EXPECT_LT(entries["in/long"].data.size(), long_target.size());
  EXPECT_FALSE(records_of(entries["in/target.txt"]).has('L'));
  EXPECT_EQ(entries["in/target.txt"].file_type, format::kTypeText);
}

TEST(PackRecords, WithFollowLinksTheEntriesHoldWhatTheLinksPointTo) {
  TempDir dir;
  make_links(dir.path());
  fs::permissions(dir / "in/target.txt", fs::perms(0640));
  set_time(dir / "in/target.txt", 1234567890, 5);
  for (const char* option : {"-L", "--follow-links"}) {
    SCOPED_TRACE(option);
    const ArchiveContents archive = packed_archive(dir.path(), {option, "--exclude", "gone", "--exclude", "long", "out.vek", "in"});
    auto entries = by_name(archive);
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : archive.entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"in", "in/abs", "in/into", "in/into/x", "in/rel", "in/sub", "in/sub/x",
                                               "in/target.txt"}));
    for (const char* name : {"in/rel", "in/abs"}) {
      const Records records = records_of(entries[name]);
      EXPECT_FALSE(records.has('L')) << name;
      EXPECT_EQ(records['A'].mode, 0640) << name;
      EXPECT_EQ(records['A'].seconds, 1234567890) << name;
      EXPECT_EQ(records['A'].nanoseconds, 5u) << name;
      EXPECT_EQ(data_text(entries[name]), "hello\n") << name;
    }
    EXPECT_EQ(entries["in/into"].file_type, format::kTypeDirectory);
  }
}

// ---- The command after extraction ------------------------------------------------

TEST(PackRecords, TheCommandGoesIntoTheMainHeader) {
  TempDir dir;
  write_file(dir / "install.sh", "echo installed\n");
  struct Case {
    std::vector<std::string> options;
    std::string command;
    uint8_t flags;
  };
  const std::string longest(2047, 'c');
  const Case cases[] = {
      {{"--run", "./install.sh"}, "./install.sh", 0},
      {{"--run=./install.sh \"$@\"", "--temp"}, "./install.sh \"$@\"", 1},
      {{"--temp", "--run", "sh -c 'exit 3'; echo \xC3\xA9"}, "sh -c 'exit 3'; echo \xC3\xA9", 1},
      {{"--run", longest}, longest, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 40));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"out.vek", "install.sh"});
    const ArchiveContents archive = packed_archive(dir.path(), args);
    ASSERT_EQ(archive.main_header.extended_headers.size(), 1u);
    const Bytes& bytes = archive.main_header.extended_headers[0].bytes;
    const Records records = records_of(archive.main_header);
    ASSERT_TRUE(records.has('X'));
    EXPECT_EQ(records['X'].command_flags, c.flags);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.end()), c.command);
    // The entries carry their own records only.
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_FALSE(records_of(archive.entries[0]).has('X'));
  }
}

// ---- --dos and a plain reader's view -----------------------------------------------

// in/ with a script, a text file, a read-only file, a folder with a file, an
// empty folder, and a link (followed by --dos and -L).
void make_plain_tree(const fs::path& dir, bool with_link) {
  fs::create_directories(dir / "in/docs");
  fs::create_directories(dir / "in/empty");
  write_file(dir / "in/setup.sh", "#!/bin/sh\necho set up\n");
  fs::permissions(dir / "in/setup.sh", fs::perms(0755));
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of the guide\n";
  write_file(dir / "in/docs/guide.md", text);
  write_file(dir / "in/docs/keep.txt", "do not change\n");
  fs::permissions(dir / "in/docs/keep.txt", fs::perms(0444));
  if (with_link) fs::create_symlink("docs/guide.md", dir / "in/guide");
  int64_t t = 1600000001;
  for (const char* name : {"in/setup.sh", "in/docs/guide.md", "in/docs/keep.txt", "in/docs", "in/empty", "in"})
    set_time(dir / name, t += 3, 123456789);
}

class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~EnvironmentVariable() { unsetenv(name_); }

 private:
  const char* name_;
};

// Without its records, the archive is the one --dos writes, byte for byte: the
// DOS fields, names, order and data do not change. Links are followed by both
// --dos and -L.
TEST(PackRecords, DosWritesTheSameArchiveWithoutAnyRecord) {
  TempDir dir;
  make_plain_tree(dir.path(), /*with_link=*/true);
  EnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
  struct Case {
    std::vector<std::string> records_options;
    std::vector<std::string> dos_options;
  };
  const Case cases[] = {
      {{"-L"}, {"--dos"}},
      {{"-L", "-m0"}, {"--dos", "-m0", "-L"}},
      {{"--follow-links", "--password", "pw", "--text", "*.md", "--comment", "Hello"},
       {"--dos", "--password", "pw", "--text", "*.md", "--comment", "Hello"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records_options.back());
    // The bare archive: where a stub would put its main header is no concern here.
    auto pack_to = [&](std::vector<std::string> options, const std::string& output) {
      options.insert(options.begin(), {"-q", "--archive-only"});
      options.insert(options.end(), {output, "in"});
      RunResult result = pack_in(dir.path(), options);
      EXPECT_EQ(result.exit_code, 0) << result.err;
      return read_file(dir / output);
    };
    // The same OUTPUT name, which the main header holds.
    const Bytes with_records = pack_to(c.records_options, "out.run");
    const Bytes dos = pack_to(c.dos_options, "out.run");
    const size_t at = 0;
    ArchiveContents plain = read_archive(dos, at);
    EXPECT_TRUE(plain.main_header.extended_headers.empty());
    for (const ArchiveEntry& entry : plain.entries) EXPECT_TRUE(entry.extended_headers.empty()) << entry.name;
    ArchiveContents recorded = read_archive(with_records, at);
    EXPECT_EQ(recorded.entries.size(), plain.entries.size());
    for (const ArchiveEntry& entry : recorded.entries) EXPECT_TRUE(records_of(entry).has('A')) << entry.name;
    EXPECT_TRUE(without_extended_headers(with_records, at) == dos);
  }
}

// The extracting program of today steps over every extended header, as any
// reader that follows the format does: the same tree packed with and without
// --dos lists and tests alike.
TEST(PackRecords, APlainReaderSeesTheSameArchive) {
  TempDir dir;
  make_plain_tree(dir.path(), /*with_link=*/false);
  EnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
  for (const char* command : {"-t", "-l", "-v"}) {
    std::vector<std::string> transcripts;
    for (const char* option : {"--dos", "-m1"}) {
      RunResult packed = pack_in(dir.path(), {"-q", option, "setup.run", "in"});
      ASSERT_EQ(packed.exit_code, 0) << packed.err;
      RunOptions in_dir;
      in_dir.cwd = dir.path();
      RunResult result = run({(dir / "setup.run").string(), command}, in_dir);
      EXPECT_EQ(result.exit_code, 0) << result.out;
      transcripts.push_back(result.out);
    }
    EXPECT_EQ(transcripts[0], transcripts[1]) << command;
    EXPECT_NE(transcripts[0].find("guide.md"), std::string::npos) << transcripts[0];
  }
}

// ---- A file of 4.5 GiB -------------------------------------------------------------

// A sparse file (no disk used) packs at the fastest level to a few tens of
// KiB; the parts must come out with their sizes, offsets and names, read in
// bounded memory, each compressed on its own, and the extracting program of
// today, which knows nothing of parts, tests each one's CRC. (The pieces of a
// part are cut and queued as those of any file, whose output is the same for
// every number of threads: parallel_pack_test.cpp.)
TEST(PackRecords, AFileOf4Point5GiBIsStoredAsPartsInBoundedMemory) {
#ifndef __OPTIMIZE__
  // Built without optimisation (the debug and sanitizer presets), the packer
  // takes some seven minutes to compress 4.5 GiB, beyond the test's time.
  GTEST_SKIP() << "needs the optimised packer of the release build";
#endif
  TempDir dir;
  constexpr uint64_t kSize = 4608ull << 20;         // 4.5 GiB
  constexpr uint64_t kFirst = 0xFFFF0000ull;        // 4 GiB - 64 KiB
  constexpr uint64_t kSecond = kSize - kFirst;      // 512 MiB + 64 KiB
  fs::create_directories(dir / "in");
  write_file(dir / "in/disk.img", "");
  fs::resize_file(dir / "in/disk.img", kSize);
  fs::permissions(dir / "in/disk.img", fs::perms(0640));
  set_time(dir / "in/disk.img", 1700000000, 1);
  write_file(dir / "in/disk.img.sha", "sum\n");  // sorts after the parts' first name

  // About 15 seconds of processor time: allow for a busy machine.
  RunResult packed = pack_in(dir.path(), {"-v", "-m3", "-j2", "out.run", "in"}, 240);
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed_names(packed.out),
            (std::vector<std::string>{"in", "in/disk.img", "in/disk.img.part2", "in/disk.img.sha"}));
  // A part held whole would take 4 GiB; each thread holds a few MiB.
  EXPECT_LT(packed.peak_memory_kib, 512u << 10);

  const size_t at = pack::archive_offset_for(read_file(stub_program()), "ruvedi");
  const ArchiveContents archive = read_archive(read_file(dir / "out.run"), at);
  ASSERT_EQ(archive.entries.size(), 4u);
  struct Part {
    std::string name;
    uint64_t offset;
    uint64_t size;
  };
  const Part parts[] = {{"in/disk.img", 0, kFirst}, {"in/disk.img.part2", kFirst, kSecond}};
  for (size_t k = 0; k < 2; ++k) {
    const ArchiveEntry& entry = archive.entries[k + 1];
    SCOPED_TRACE(parts[k].name);
    EXPECT_EQ(entry.name, parts[k].name);
    EXPECT_EQ(entry.original_size, parts[k].size);
    EXPECT_NE(entry.method, format::kMethodStored);
    EXPECT_EQ(entry.timestamp, archive.entries[1].timestamp);
    const Records records = records_of(entry);
    ASSERT_TRUE(records.has('S'));
    EXPECT_EQ(records['S'].part_offset, parts[k].offset);
    EXPECT_EQ(records['S'].whole_size, kSize);
    EXPECT_EQ(records['A'].mode, 0640);
    EXPECT_EQ(records['A'].seconds, 1700000000);
    EXPECT_EQ(records['A'].nanoseconds, 1u);
    EXPECT_FALSE(records.has('L'));
  }

  // Each part is an entry of its own, compressed from its own start: the
  // second compresses exactly as a file of its size does.
  fs::create_directories(dir / "alone");
  write_file(dir / "alone/tail.img", "");
  fs::resize_file(dir / "alone/tail.img", kSecond);
  const ArchiveContents alone = packed_archive(dir.path(), {"-m3", "alone.vek", "alone/tail.img"});
  ASSERT_EQ(alone.entries.size(), 1u);
  EXPECT_EQ(alone.entries[0].file_crc, archive.entries[2].file_crc);
  EXPECT_TRUE(alone.entries[0].data == archive.entries[2].data);

  RunOptions in_dir;
  in_dir.cwd = dir.path();
  RunResult tested = run({(dir / "out.run").string(), "-t", "-i"}, in_dir);
  EXPECT_EQ(tested.exit_code, 0) << tested.out;
  EXPECT_NE(tested.out.find("Testing in\\disk.img\n4294901760 bytes, OK   \n"
                            "Testing in\\disk.img.part2\n 536936448 bytes, OK   \n"),
            std::string::npos)
      << tested.out;
}

}  // namespace
}  // namespace ruvedi::test
