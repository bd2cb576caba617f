// The packer's building blocks, each against a table of cases: the command
// line, the names it will and will not store, DOS date-times in local time,
// text globs, and the check that the extractor finds the archive where the
// packer put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "archive/crc32.h"
#include "archive/dos_date_time.h"
#include "archive/format.h"
#include "pack/entry_builder.h"
#include "pack/input/input_tree.h"
#include "pack/output/archive_writer.h"
#include "pack/output/sfx_layout.h"
#include "pack/pack_error.h"
#include "pack/pack_options.h"
#include "pack/usable_cpus.h"
#include "platform/local_time.h"

namespace ruvedi::pack {
namespace {

// Sets TZ for the life of the object, and puts the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) old_ = old;
    setenv("TZ", zone, 1);
    platform::reload_time_zone();
  }
  ~TimeZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    platform::reload_time_zone();
  }

 private:
  std::optional<std::string> old_;
};

constexpr uint32_t dos(int year, int month, int day, int hour, int minute, int second) {
  return dos_date_time_of({year, month, day, hour, minute, second});
}

TEST(DosDateTime, LocalTimeInTwoSecondStepsClampedToTheDosRange) {
  struct Case {
    const char* zone;
    int64_t unix_seconds;
    uint32_t expected;
  };
  const Case cases[] = {
      {"UTC0", 315532800, dos(1980, 1, 1, 0, 0, 0)},          // the first DOS moment
      {"UTC0", 315532799, dos(1980, 1, 1, 0, 0, 0)},          // a second before: clamped
      {"UTC0", 0, dos(1980, 1, 1, 0, 0, 0)},
      {"UTC0", -86400, dos(1980, 1, 1, 0, 0, 0)},
      {"UTC0", 1704067200, dos(2024, 1, 1, 0, 0, 0)},
      {"UTC0", 1704067201, dos(2024, 1, 1, 0, 0, 0)},         // odd seconds round down
      {"UTC0", 1704067259, dos(2024, 1, 1, 0, 0, 58)},
      {"UTC0", 4354819198, dos(2107, 12, 31, 23, 59, 58)},    // the last DOS moment
      {"UTC0", 4354819200, dos(2107, 12, 31, 23, 59, 58)},    // 2108: clamped
      {"IST-5:30", 1704067200, dos(2024, 1, 1, 5, 30, 0)},    // local, not UTC
      {"EST5", 1704067200, dos(2023, 12, 31, 19, 0, 0)},
      {"EST5", 315532800, dos(1980, 1, 1, 0, 0, 0)},          // 1979 locally: clamped
  };
  for (const Case& c : cases) {
    TimeZone zone(c.zone);
    EXPECT_EQ(dos_date_time(c.unix_seconds), c.expected) << c.zone << " " << c.unix_seconds;
  }
}

TEST(StoredName, RefusesWhatTheExtractorWouldMisplaceOrCut) {
  struct Case {
    std::string name;
    const char* problem;  // a part of the reason, or nullptr when the name is fine
  };
  const Case cases[] = {
      {"a.txt", nullptr},
      {"Sub Folder/notes v2.md", nullptr},
      {".hidden/.profile", nullptr},
      {"a..b/c...", nullptr},
      {"caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9.txt", nullptr},
      {std::string(511, 'n'), nullptr},
      {std::string(255, 'd') + "/" + std::string(255, 'f'), nullptr},  // 511 in all
      {std::string(512, 'n'), "512 bytes long; at most 511"},
      {"", "empty"},
      {"/etc/passwd", "root"},
      {"a\\b.txt", "'\\'"},
      {"C:x.txt", "':'"},
      {"notes:2024", "':'"},
      {"../escape", "'..' component"},
      {"a/../../escape", "'..' component"},
      {"a/./b", "'.' component"},
      {"..", "'..' component"},
      {"a//b", "empty folder component"},
      {"a/", "empty folder component"},
  };
  for (const Case& c : cases) {
    std::string problem = stored_name_problem(c.name);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

TEST(NameClashes, TheSameNameIsRefusedAnotherLetterCaseReported) {
  auto entries = [](std::vector<std::string> names) {
    std::vector<InputEntry> list;
    for (auto& name : names) list.push_back({.stored_name = name, .source = "in/" + name});
    return list;
  };
  // Bytes from 0x80 up are not letters to the extractor: these do not clash.
  NameClashes none = check_name_clashes(entries({"a", "a/b", "a/b.txt", "ab", "\xc3\xa9", "\xc3\x89"}));
  EXPECT_EQ(none.letter_case, std::vector<std::string>{});
  EXPECT_EQ(none.same_name, std::vector<std::string>{});
  EXPECT_EQ(check_name_clashes(entries({"READ.ME", "Read.me", "SUB", "SUB/x", "Sub"})).letter_case,
            (std::vector<std::string>{
                "READ.ME and Read.me differ only in letter case; extracted, one would overwrite "
                "the other",
                "SUB and Sub differ only in letter case; extracted, one would overwrite the other"}));
  // Every pair is named, the same name and another case alike.
  NameClashes both = check_name_clashes(entries({"docs", "docs", "Docs", "x", "x"}));
  EXPECT_EQ(both.same_name, (std::vector<std::string>{
                                "two inputs would both be stored as docs: in/docs and in/docs",
                                "two inputs would both be stored as x: in/x and in/x"}));
  EXPECT_EQ(both.letter_case, std::vector<std::string>{
                                  "Docs and docs differ only in letter case; extracted, one would overwrite "
                                  "the other"});
}

TEST(EntryHeader, FieldsOfFilesAndFolders) {
  TimeZone zone("UTC0");
  InputEntry file{.stored_name = "Tree/Sub/locked.txt", .source = "x", .is_folder = false,
                  .size = 5, .mtime = 1704067201, .read_only = true};
  HeaderFields h = entry_header(file, /*text=*/true, /*records=*/false);
  EXPECT_EQ(h.first_header_size, 30);
  EXPECT_EQ(h.host_os, 0);
  EXPECT_EQ(h.flags, 0x10);
  EXPECT_EQ(h.file_type, 1);
  EXPECT_EQ(h.file_mode, 0x21);
  EXPECT_EQ(h.name_offset, 9);
  EXPECT_EQ(h.timestamp, dos(2024, 1, 1, 0, 0, 0));
  EXPECT_TRUE(h.extended_headers.empty());

  file.read_only = false;
  EXPECT_EQ(entry_header(file, false, false).file_mode, 0x20);
  EXPECT_EQ(entry_header(file, false, false).file_type, 0);

  InputEntry folder{.stored_name = "Tree", .source = "x", .is_folder = true};
  HeaderFields d = entry_header(folder, false, false);
  EXPECT_EQ(d.file_type, 3);
  EXPECT_EQ(d.file_mode, 0x10);
  EXPECT_EQ(d.name_offset, 0);
  EXPECT_EQ(d.method, 0);

  // With records the DOS fields stay as they were.
  HeaderFields with_records = entry_header(file, false, true);
  EXPECT_EQ(with_records.extended_headers.size(), 1u);
  with_records.extended_headers.clear();
  EXPECT_EQ(encode_header_block(with_records), encode_header_block(entry_header(file, false, false)));
  // A link is binary whatever --text says.
  InputEntry link{.stored_name = "Tree/current.txt", .source = "x", .is_link = true, .link_target = "v2.txt"};
  EXPECT_EQ(entry_header(link, /*text=*/true, true).file_type, 0);
  EXPECT_EQ(entry_header(link, true, true).extended_headers.size(), 2u);
}

// Files of 4 GiB and more are stored in parts of 0xFFFF0000 bytes, the last
// holding the rest; anything smaller stays one entry.
TEST(LargeFileParts, CountAndNames) {
  struct Case {
    uint64_t size;
    uint64_t parts;
  };
  const Case cases[] = {
      {0, 1},
      {0xFFFFFFFFull, 1},                // the largest entry
      {0x100000000ull, 2},               // 4 GiB: 0xFFFF0000 and 0x10000
      {2 * 0xFFFF0000ull, 2},
      {2 * 0xFFFF0000ull + 1, 3},
      {4608ull << 20, 2},                // 4.5 GiB
      {1ull << 40, 257},                 // 1 TiB: 256 full parts and 256 * 64 KiB
  };
  for (const Case& c : cases) EXPECT_EQ(part_count(c.size), c.parts) << c.size;
  EXPECT_EQ(kLargeFilePartSize % (64 << 10), 0u);
  EXPECT_EQ(part_name("dir/disk.img", 1), "dir/disk.img");
  EXPECT_EQ(part_name("dir/disk.img", 2), "dir/disk.img.part2");
  EXPECT_EQ(part_name("disk", 257), "disk.part257");
}

TEST(TextGlobs, MatchTheStoredNameOrTheBaseName) {
  const std::vector<std::string> globs{"*.txt", "docs/*", "README"};
  struct Case {
    const char* name;
    bool text;
  };
  const Case cases[] = {
      {"a.txt", true},   {"deep/down/a.txt", true}, {"docs/usage.md", true},
      {"README", true},  {"x/README", true},        {"a.TXT", false},
      {"a.txt.gz", false}, {"README.md", false},    {"other/docs/usage.md", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matches_any_glob(c.name, globs), c.text) << c.name;
  EXPECT_FALSE(matches_any_glob("a.txt", {}));
}

TEST(GarbleModifier, FollowsTheNameSoRepeatedPacksAgree) {
  EXPECT_EQ(garble_modifier_for("Tree/a.txt"), garble_modifier_for("Tree/a.txt"));
  EXPECT_EQ(garble_modifier_for("123456789"), 0x26);  // CRC-32 0xCBF43926
}

std::vector<uint8_t> with_archive_at(size_t offset, std::vector<uint8_t> prefix) {
  prefix.resize(offset, 0);
  ArchiveWriter writer(prefix);
  HeaderFields main;
  main.file_type = 2;
  main.name = "X.RUN";
  writer.write_main_header(main);
  writer.write_end_marker();
  return prefix;
}

TEST(LocateArchive, FindsTheFirstCandidateThatPassesItsCrc) {
  EXPECT_EQ(locate_archive_in(with_archive_at(14000, {})), 14000u);
  EXPECT_EQ(locate_archive_in(with_archive_at(24999, {})), 24999u);
  EXPECT_EQ(locate_archive_in(with_archive_at(25000, {})), std::nullopt);

  // A false id with a size above 2600, or a failing CRC, is passed over.
  std::vector<uint8_t> stub(20000, 0);
  stub[15000] = 0x60, stub[15001] = 0xEA, stub[15002] = 0x29, stub[15003] = 0x0A;  // 2601
  stub[16000] = 0x60, stub[16001] = 0xEA, stub[16002] = 0x02;  // 2 bytes, CRC 0 does not fit
  EXPECT_EQ(locate_archive_in(with_archive_at(20000, stub)), 20000u);

  // An empty basic header has the CRC 0, so eight bytes 60 EA 00 00 00 00 00 00 pass.
  stub[17000] = 0x60, stub[17001] = 0xEA;
  EXPECT_EQ(locate_archive_in(with_archive_at(20000, stub)), 17000u);
  // Bytes before 14000 are never looked at.
  std::vector<uint8_t> early(14000, 0);
  early[100] = 0x60, early[101] = 0xEA;
  EXPECT_EQ(locate_archive_in(with_archive_at(14000, early)), 14000u);
}

TEST(SfxPrefix, PadsAShortStubToTheWindowAndLeavesALongOneAlone) {
  std::vector<uint8_t> short_stub(100, 0x7F);
  std::vector<uint8_t> prefix = sfx_prefix(short_stub);
  ASSERT_EQ(prefix.size(), 14000u);
  EXPECT_TRUE(std::equal(short_stub.begin(), short_stub.end(), prefix.begin()));
  EXPECT_TRUE(std::all_of(prefix.begin() + 100, prefix.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(sfx_prefix(std::vector<uint8_t>(20000, 1)).size(), 20000u);
  EXPECT_NO_THROW(check_stub_size(24000, "s"));
  EXPECT_THROW(check_stub_size(24001, "s"), PackError);
}

// A stub of size bytes (0x7F each) with the region's mark at region, if any.
std::vector<uint8_t> stub_with_region(size_t size, std::optional<size_t> region) {
  std::vector<uint8_t> stub(size, 0x7F);
  if (region) {
    const std::string_view mark = format::kArchiveRegionMark;
    std::fill(stub.begin() + *region, stub.begin() + *region + format::kArchiveRegionSize, 0);
    std::copy(mark.begin(), mark.end(), stub.begin() + *region);
  }
  return stub;
}

TEST(SfxRegion, WhereTheMainHeaderGoes) {
  struct Case {
    const char* what;
    size_t size;
    std::optional<size_t> region;
    std::optional<size_t> offset;  // nothing: refused
  };
  const Case cases[] = {
      {"a stub that fits: after it, region or not", 20000, 15000, 20000},
      {"a short stub: at 14000", 100, std::nullopt, 14000},
      {"a long stub with a region", 30000, 21000, 21000},
      {"a region at the first offset of the window", 25000, 14000, 14000},
      {"a region at the last offset of the window", 30000, 24999, 24999},
      {"a long stub without a region", 24001, std::nullopt, std::nullopt},
      {"a mark past the window", 30000, 25000, std::nullopt},
      {"a mark before the window", 30000, 13000, std::nullopt},
      {"a region that ends at the stub's end: nothing left to span", 22000 + 2610, 22000, std::nullopt},
      {"one byte after the region", 22000 + 2611, 22000, 22000},
      {"more after the region than an extended header holds", 21000 + 65546, 21000, std::nullopt},
      {"the most after the region", 21000 + 65545, 21000, 21000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> stub = stub_with_region(c.size, c.region);
    if (c.offset) {
      EXPECT_EQ(archive_offset_for(stub, "s"), *c.offset);
    } else {
      EXPECT_THROW(archive_offset_for(stub, "s"), PackError);
    }
  }
}

TEST(SfxRegion, TheMainHeaderInTheRegionAndTheRestOfTheStubAsAnExtendedHeader) {
  // Main headers of the smallest and the largest size, with and without
  // extended headers of their own: the locator finds the header in the
  // region, the reader's walk (size words) lands on the first file header
  // right after the stub, and the spanning record's CRC holds.
  HeaderFields small_main;
  small_main.file_type = format::kTypeMainHeader;
  small_main.name = "X.RUN";
  HeaderFields large_main = small_main;
  large_main.comment = std::string(2600 - 30 - 6 - 1, 'c');
  HeaderFields with_records = small_main;
  with_records.extended_headers = {{1, 2, 3}, {4}};
  for (const HeaderFields* main : {&small_main, &large_main, &with_records}) {
    std::vector<uint8_t> block = encode_header_block(*main);
    SCOPED_TRACE(block.size());
    const size_t region = 21000;
    std::vector<uint8_t> stub = stub_with_region(26000, region);
    std::vector<uint8_t> head = sfx_head(stub, block);
    EXPECT_EQ(header_block_length(block), block.size());
    head.insert(head.end(), {0x60, 0xEA, 0, 0});  // the end marker as the first file header
    EXPECT_EQ(locate_archive_in(head), region);
    EXPECT_TRUE(std::equal(stub.begin(), stub.begin() + region, head.begin()));
    const size_t n = block[2] | block[3] << 8;
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 8 + n, head.begin() + region));
    // The reader's walk over the extended headers.
    size_t at = region + 8 + n;
    size_t records = 0;
    for (size_t m; (m = head[at] | head[at + 1] << 8) != 0; ++records) {
      if (records == 0) {
        EXPECT_EQ(at + 2 + m, stub.size());
        EXPECT_TRUE(std::equal(stub.begin() + at + 2, stub.end(), head.begin() + at + 2));
        uint32_t crc = head[at + 2 + m] | head[at + 3 + m] << 8 | head[at + 4 + m] << 16 |
                       static_cast<uint32_t>(head[at + 5 + m]) << 24;
        EXPECT_EQ(crc, crc32_of(std::span<const uint8_t>(head).subspan(at + 2, m)));
      }
      at += 2 + m + 4;
    }
    EXPECT_EQ(records, 1 + main->extended_headers.size());
    EXPECT_EQ(at + 2, head.size() - 4);
  }
}

PackOptions parse(std::vector<std::string> args) { return parse_pack_options(args); }

TEST(PackOptions, OptionsAmongTheNames) {
  PackOptions o = parse({"-v", "out.run", "--text", "*.txt", "a", "-m3", "--text=*.md",
                         "--comment=Hi", "--password", "pw", "--", "-b"});
  EXPECT_EQ(o.output, "out.run");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a", "-b"}));
  EXPECT_EQ(o.method, 3);
  EXPECT_EQ(o.text_globs, (std::vector<std::string>{"*.txt", "*.md"}));
  EXPECT_EQ(o.comment, "Hi");
  EXPECT_EQ(o.password, "pw");
  EXPECT_EQ(o.verbosity, Verbosity::kVerbose);

  EXPECT_EQ(parse({"o", "i"}).method, 1);
  EXPECT_EQ(parse({"-m", "0", "o", "i"}).method, 0);
  EXPECT_EQ(parse({"--method=2", "o", "i"}).method, 2);
  EXPECT_EQ(parse({"o", "i"}).threads, 0u);  // one per online CPU
  for (const auto& spelling : std::vector<std::vector<std::string>>{
           {"-j4"}, {"-j", "4"}, {"--threads=4"}, {"--threads", "4"}}) {
    std::vector<std::string> args = spelling;
    args.insert(args.end(), {"o", "i"});
    EXPECT_EQ(parse(args).threads, 4u) << spelling[0];
  }
  EXPECT_EQ(parse({"-j256", "o", "i"}).threads, 256u);
  EXPECT_EQ(parse({"-q", "o", "-"}).inputs, (std::vector<std::string>{"-"}));
  EXPECT_TRUE(parse({"out.run", "--help"}).show_help);  // no INPUT needed then
  EXPECT_TRUE(parse({"--version"}).show_version);
  EXPECT_TRUE(parse({"-h"}).show_help);
}

TEST(PackOptions, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {{}, "missing OUTPUT and INPUT"},
      {{"out.run"}, "no INPUT"},
      {{"-m", "4", "o", "i"}, "0, 1, 2 or 3, not '4'"},
      {{"-m", "", "o", "i"}, "0, 1, 2 or 3"},
      {{"-m12", "o", "i"}, "not '12'"},
      {{"o", "i", "-m"}, "'-m' needs a value"},
      {{"o", "i", "--text"}, "'--text' needs a value"},
      {{"o", "i", "-j"}, "'-j' needs a value"},
      {{"-j", "-1", "o", "i"}, "not '-1'"},
      {{"-x", "o", "i"}, "unknown option '-x'"},
      {{"--frobnicate", "o", "i"}, "unknown option '--frobnicate'"},
      {{"--quiet=yes", "o", "i"}, "takes no value"},
      {{"-q", "-v", "o", "i"}, "exclude each other"},
      {{"--comment", "a", "--comment-file", "f", "o", "i"}, "not both"},
      {{"--stub", "s", "--archive-only", "o", "i"}, "exclude each other"},
      {{"--password=", "o", "i"}, "must not be empty"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.args);
      ADD_FAILURE() << "accepted: " << ::testing::PrintToString(c.args);
    } catch (const PackError& error) {
      EXPECT_EQ(error.exit_code(), kExitUsage);
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
          << error.what();
    }
  }
}

// A CPU quota pays for quota / period CPUs, rounded up: a quota of 1.5 CPUs
// keeps two busy, one of a tenth keeps one.
TEST(UsableCpus, AQuotaIsRoundedUpToWholeCpus) {
  struct Case {
    const char* cpu_max;  // cgroup v2's text; v1 gives the same two numbers apart
    std::optional<unsigned> cpus;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt},    {"150000 100000\n", 2u}, {"100000 100000", 1u},
      {"100001 100000", 2u},             {"10000 100000", 1u},    {"1 100000", 1u},
      {"400000 100000", 4u},             {"50000 50000", 1u},     {"", std::nullopt},
      {"100000", std::nullopt},          {"x 100000", std::nullopt},
      {"100000 0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cpus_of_cpu_max(c.cpu_max), c.cpus) << c.cpu_max;
  EXPECT_EQ(cpus_of_quota(-1, 100000), std::nullopt);  // v1's "no quota"
  EXPECT_EQ(cpus_of_quota(250000, 100000), 3u);
}

}  // namespace
}  // namespace ruvedi::pack
