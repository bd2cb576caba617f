// Round trips as a user makes them: ruvedi-pack packs a folder tree into a
// self-extracting file, the file is run with no arguments in an empty folder
// and answers "y" to its questions, and every file must come back with its
// bytes, its exact modification time (to 2 seconds from an archive packed
// with --dos) and its read-only bit, every folder (the empty one too) must
// exist, and nothing else may appear.
//
// The extraction's standard output is compared byte for byte with the
// transcript the program must print. Progress displays of a compressed entry
// longer than one 26624-byte window depend on where the compressor's matches
// end, so the transcripts of the large tree are compared with the progress
// displays ("%4d%%" and five backspaces) taken out; the small tree's
// transcript is compared whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <regex>
#include <set>
#include <tuple>

#include "archive/crc32.h"
#include "archive/format.h"
#include "pack/output/sfx_layout.h"
#include "support/sample_data.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

constexpr int64_t kSourceDateEpoch = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr const char* kArchiveDate = "2024-01-01 00:00:00";
constexpr uint32_t kWindow = 26624;

struct FileSpec {
  std::string path;  // below the packed folder's parent, with '/'
  std::vector<uint8_t> bytes;
  int64_t mtime = 0;
  bool read_only = false;
};

struct TreeSpec {
  std::vector<std::string> folders;  // created before the files, empty ones included
  std::vector<FileSpec> files;
};

std::vector<uint8_t> text_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\n";
  return bytes_of(text);
}

// A tree with text, binaries over several windows, an incompressible file, an
// empty file and folder, a read-only file, spaces and mixed letter case.
TreeSpec large_tree() {
  int64_t t = 1600000001;  // odd seconds: the archive keeps 2-second steps
  return {{"Tree", "Tree/Sub Folder", "Tree/Empty Dir"},
          {{"Tree/readme.txt", text_lines(300), t},
           {"Tree/Data.BIN", text_bytes(70000, 7), t + 3607},
           {"Tree/noise.bin", random_bytes(3000, 11), t + 86399},
           {"Tree/empty.dat", {}, t + 2},
           {"Tree/UPPER.TXT", bytes_of("SHOUTING\n"), t + 5},
           {"Tree/MiXed.Case", bytes_of("mixed\n"), t + 7},
           {"Tree/Sub Folder/notes v2.md", bytes_of("# Notes\n\nsee readme\n"), t + 11},
           {"Tree/Sub Folder/locked.txt", bytes_of("do not edit\n"), t + 13, true},
           {"Tree/Sub Folder/stored big.bin", random_bytes(60000, 5), t + 17}}};
}

TreeSpec small_tree() {
  int64_t t = 1500000000;
  return {{"Kit", "Kit/docs", "Kit/empty"},
          {{"Kit/README.txt", text_lines(20), t},
           {"Kit/empty.dat", {}, t + 1},
           {"Kit/docs/guide.md", bytes_of("# Guide\n\nRun it.\n"), t + 2},
           {"Kit/docs/key.bin", random_bytes(700, 3), t + 3, true}}};
}

void set_mtime(const fs::path& path, int64_t mtime) {
  struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void make_tree(const fs::path& root, const TreeSpec& tree) {
  for (const auto& folder : tree.folders) fs::create_directories(root / folder);
  for (const auto& file : tree.files) {
    write_file(root / file.path, file.bytes);
    set_mtime(root / file.path, file.mtime);
    if (file.read_only) fs::permissions(root / file.path, fs::perms(0444));
  }
}

std::string dos_name(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// Everything below root, as '/'-separated relative names; folders end in '/'.
std::set<std::string> listing_of(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(item.path(), root).string();
    names.insert(item.is_directory() ? name + "/" : name);
  }
  return names;
}

void expect_tree_extracted(const fs::path& root, const TreeSpec& tree, bool with_files = true,
                           bool exact_times = true) {
  std::set<std::string> expected;
  for (const auto& folder : tree.folders) expected.insert(folder + "/");
  if (with_files) {
    for (const auto& file : tree.files) expected.insert(file.path);
  }
  EXPECT_EQ(listing_of(root), expected);
  if (!with_files) return;
  for (const auto& file : tree.files) {
    fs::path path = root / file.path;
    EXPECT_TRUE(read_file(path) == file.bytes) << file.path << ": the bytes differ";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << file.path;
    EXPECT_EQ(st.st_mtime, exact_times ? file.mtime : file.mtime - file.mtime % 2) << file.path;
    EXPECT_EQ((st.st_mode & S_IWUSR) == 0, file.read_only) << file.path;
  }
}

// Where the packer puts the archive's main header with the built-in stub of
// a machine (by default this one's): at offset 14000, right after a stub that
// is longer, or in the region of a stub over 24000 bytes.
size_t archive_offset(const std::string& machine = own_machine()) {
  std::vector<uint8_t> stub = read_file(stub_program_for(machine));
  std::optional<size_t> region = pack::archive_region_in(stub);
  return region ? *region : std::max<size_t>(14000, stub.size());
}

// Both machines with a stub, this one's first.
std::vector<std::string> stub_machines() { return {own_machine(), cross_machine()}; }

// ---- The transcript of an extraction -------------------------------------------

std::string progress_display(uint32_t done, uint32_t total) {
  uint32_t per_mille = total == 0 ? 0 : (done * 1000u + total / 2) / total;
  char text[16];
  std::snprintf(text, sizeof text, "%4u%%\b\b\b\b\b", per_mille / 10);
  return text;
}

// Stored data is copied a window at a time, with a display before the first
// chunk and after each one; compressed data shows 0 at its start and one more
// display per full window, which the comparison of large entries leaves out.
std::string progress_of(uint32_t size, bool compressed) {
  std::string text = progress_display(0, size);
  if (compressed) return text;
  for (uint32_t done = 0; done < size;) {
    done += std::min(kWindow, size - done);
    text += progress_display(done, size);
  }
  return text;
}

struct StoredEntry {
  std::string name;
  uint8_t flags = 0, method = 0, file_type = 0;
  uint16_t file_mode = 0;
  uint32_t compressed_size = 0, original_size = 0;
};

uint32_t little_endian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + i);
  return value;
}

// The file headers of an archive that begins at offset, read plainly.
std::vector<StoredEntry> entries_in(const std::vector<uint8_t>& file, size_t offset) {
  std::vector<StoredEntry> entries;
  size_t at = offset;
  bool main_header = true;
  while (true) {
    EXPECT_EQ(little_endian(file, at, 2), 0xEA60u) << "no header id at " << at;
    size_t n = little_endian(file, at + 2, 2);
    if (n == 0) break;
    size_t basic = at + 4;
    StoredEntry e;
    e.flags = file.at(basic + 4);
    e.method = file.at(basic + 5);
    e.file_type = file.at(basic + 6);
    e.compressed_size = little_endian(file, basic + 12, 4);
    e.original_size = little_endian(file, basic + 16, 4);
    e.file_mode = static_cast<uint16_t>(little_endian(file, basic + 26, 2));
    e.name = reinterpret_cast<const char*>(&file.at(basic + file.at(basic)));
    at = basic + n + 4;
    while (size_t m = little_endian(file, at, 2)) at += 2 + m + 4;
    at += 2;
    if (!main_header) {
      at += e.compressed_size;
      entries.push_back(e);
    }
    main_header = false;
  }
  return entries;
}

struct TranscriptOptions {
  std::string comment;
  bool garbled_skipped = false;  // garbled files met without the g switch
  bool with_progress = true;     // false: the displays are left out
};
TranscriptOptions with_comment(const std::string& comment) {
  TranscriptOptions o;
  o.comment = comment;
  return o;
}
TranscriptOptions garbled_skipped() {
  TranscriptOptions o;
  o.garbled_skipped = true;
  return o;
}
TranscriptOptions without_progress_displays() {
  TranscriptOptions o;
  o.with_progress = false;
  return o;
}

// What the program prints for the default command answered "y" throughout,
// in a folder where none of the entries exists yet.
std::string extraction_transcript(const fs::path& program, const std::vector<StoredEntry>& entries,
                                  const TranscriptOptions& options) {
  fs::path own = fs::canonical(program);
  std::string text = banner(own.filename().string()) + "Processing archive: " +
                     dos_spelling(own) + "\nArchive date      : " + kArchiveDate + "\n" +
                     options.comment + "Continue extraction? ";
  int count = 0;
  for (const StoredEntry& e : entries) {
    std::string name = dos_name(e.name);
    if (e.file_type == 3) {
      text += name + ", Create this directory? ";
    } else if (options.garbled_skipped) {
      text += "File is encrypted, Skipped " + name + "\n";
      continue;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%10lu bytes, ", static_cast<unsigned long>(e.original_size));
    text += "Extracting " + name + "\n" + (e.method == 0 ? "Unstoring     " : "Uncompressing ") + size;
    if (e.file_type != 3 && options.with_progress)
      text += progress_of(e.original_size, e.method != 0);
    text += "OK   \n";
    ++count;
  }
  char closing[32];
  std::snprintf(closing, sizeof closing, " %5d file(s)\n", count);
  return text + closing;
}

std::string without_progress(const std::string& transcript) {
  static const std::regex kDisplay("[ 0-9]{3}[0-9]%\b\b\b\b\b");
  return std::regex_replace(transcript, kDisplay, "");
}

// ---- Fixture ------------------------------------------------------------------

class PackRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    setenv("SOURCE_DATE_EPOCH", std::to_string(kSourceDateEpoch).c_str(), 1);
  }

  // Packs the tree's first folder into work/NAME and returns the result's path.
  fs::path pack(const TreeSpec& tree, const std::vector<std::string>& options,
                const std::string& name = "setup.run") {
    make_tree(sources_.path(), tree);
    fs::path output = work_ / name;
    std::vector<std::string> argv{pack_program().string(), "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(output.string());
    argv.push_back((sources_.path() / tree.folders.front()).string());
    RunOptions run_options;
    run_options.umask = 022;  // the usual one: the modes checked below depend on it
    RunResult packed = run(argv, run_options);
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_EQ(packed.out, "");
    EXPECT_EQ(packed.err, "");
    return output;
  }

  // Runs the program as a user of its machine would: the other machine's
  // under qemu-user.
  RunResult extract(const fs::path& program, const std::vector<std::string>& args = {},
                    const std::string& machine = own_machine()) {
    std::vector<std::string> argv =
        program_command(machine == own_machine() ? ProgramKind::Stub : ProgramKind::CrossStub, program, args);
    std::string answers;
    for (int i = 0; i < 20; ++i) answers += "y\n";
    RunOptions options;
    options.stdin_text = answers;
    options.cwd = destination_.path();
    return run(argv, options);
  }

  // ruvedi-host reads the program's archive, whatever the stub in front of
  // it, and extracts the tree whole.
  void expect_host_extracts(const fs::path& program, const TreeSpec& tree) {
    RunOptions in_destination;
    in_destination.cwd = destination_.path();
    RunResult result = run_host(program, {"-y"}, in_destination);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    expect_tree_extracted(destination_.path(), tree);
  }

  TempDir sources_;
  TempDir destination_;
  TempDir work_dir_;
  fs::path work_ = work_dir_.path();
};

TEST_F(PackRoundTrip, SmallTreeWithCommentPrintsTheWholeTranscript) {
  TreeSpec tree = small_tree();
  fs::path program = pack(tree, {"--comment", "Welcome to the kit.\nPress y to unpack it."});
  std::vector<StoredEntry> entries = entries_in(read_file(program), archive_offset());

  RunResult result = extract(program);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            extraction_transcript(program, entries,
                                  with_comment("Welcome to the kit.\nPress y to unpack it.\n")));
  expect_tree_extracted(destination_.path(), tree);
}

struct Variant {
  const char* label;
  std::vector<std::string> pack_options;
  std::vector<std::string> extract_args;
};

// Each variant packed for each machine (--target), and extracted by its stub.
class PackVariants : public PackRoundTrip,
                     public ::testing::WithParamInterface<std::tuple<Variant, std::string>> {};

TEST_P(PackVariants, EveryFileComesBackAsItWas) {
  const auto& [v, machine] = GetParam();
  TreeSpec tree = large_tree();
  std::vector<std::string> options = v.pack_options;
  options.insert(options.end(), {"--target", machine});
  fs::path program = pack(tree, options);
  std::vector<StoredEntry> entries = entries_in(read_file(program), archive_offset(machine));

  RunResult result = extract(program, v.extract_args, machine);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(without_progress(result.out),
            extraction_transcript(program, entries, without_progress_displays()));
  const bool dos = std::find(options.begin(), options.end(), "--dos") != options.end();
  expect_tree_extracted(destination_.path(), tree, true, /*exact_times=*/!dos);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, PackVariants,
    ::testing::Combine(
        ::testing::Values(Variant{"Default", {}, {}}, Variant{"Stored", {"-m", "0"}, {}},
                          Variant{"Balanced", {"-m", "2"}, {}}, Variant{"Fastest", {"-m3"}, {}},
                          Variant{"Text", {"--text", "*.txt", "--text", "*.md"}, {}},
                          Variant{"Password", {"--password", "s3cret pw"}, {"-gs3cret pw"}},
                          Variant{"StoredPassword", {"-m0", "--password=k"}, {"-gk"}},
                          Variant{"Dos", {"--dos"}, {}}),
        ::testing::ValuesIn(stub_machines())),
    [](const auto& info) { return std::get<0>(info.param).label + std::string("_") + std::get<1>(info.param); });

TEST_F(PackRoundTrip, EntriesCarryTheMethodTypeFlagsAndAttributesAsked) {
  TreeSpec tree = large_tree();
  fs::path program =
      pack(tree, {"-m", "2", "--text", "*.txt", "--password", "pw"});
  std::vector<StoredEntry> entries = entries_in(read_file(program), archive_offset());

  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "entries out of byte order";
  ASSERT_EQ(entries.size(), tree.folders.size() + tree.files.size());

  for (const StoredEntry& e : entries) {
    SCOPED_TRACE(e.name);
    if (e.name == "Tree" || e.name == "Tree/Sub Folder" || e.name == "Tree/Empty Dir") {
      EXPECT_EQ(e.file_type, 3);
      EXPECT_EQ(e.flags, 0x10);  // folders are never garbled
      EXPECT_EQ(e.file_mode, 0x10);
      EXPECT_EQ(e.compressed_size, 0u);
      continue;
    }
    EXPECT_EQ(e.flags, 0x11);
    bool text = e.name.ends_with(".txt");
    EXPECT_EQ(e.file_type, text ? 1 : 0);
    EXPECT_EQ(e.file_mode, e.name.ends_with("locked.txt") ? 0x21 : 0x20);
    // Stored when compressing does not make it smaller, else the level asked for.
    if (e.method == 0) {
      EXPECT_EQ(e.compressed_size, e.original_size);
    } else {
      EXPECT_EQ(e.method, 2);
      EXPECT_LT(e.compressed_size, e.original_size);
    }
    if (e.name.ends_with("readme.txt") || e.name.ends_with("Data.BIN")) {
      EXPECT_EQ(e.method, 2);
    }
    if (e.name.ends_with("noise.bin") || e.name.ends_with("big.bin") || e.original_size == 0) {
      EXPECT_EQ(e.method, 0);
    }
  }
}

TEST_F(PackRoundTrip, GarbledFilesAreSkippedWithoutThePassword) {
  TreeSpec tree = large_tree();
  fs::path program = pack(tree, {"--password", "s3cret"});
  std::vector<StoredEntry> entries = entries_in(read_file(program), archive_offset());

  RunResult result = extract(program);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, extraction_transcript(program, entries, garbled_skipped()));
  expect_tree_extracted(destination_.path(), tree, /*with_files=*/false);
}

TEST_F(PackRoundTrip, SameInputsAndOptionsGiveTheSameBytes) {
  TreeSpec tree = large_tree();
  make_tree(sources_.path(), tree);
  TempDir other;
  std::vector<std::vector<uint8_t>> results;
  for (const fs::path& folder : {work_, other.path()}) {
    fs::path output = folder / "same.run";
    RunResult packed = run({pack_program().string(), "-q", "--comment", "c", "--text", "*.txt",
                            "--password", "pw", output.string(),
                            (sources_.path() / "Tree").string()});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    results.push_back(read_file(output));
  }
  EXPECT_TRUE(results[0] == results[1]) << "two packs of the same inputs differ";
}

TEST_F(PackRoundTrip, AShortStubIsPaddedWithZerosToOffset14000) {
  std::vector<uint8_t> stub(100, 0x7F);  // not a program: only the layout is looked at
  fs::path stub_path = work_ / "short.stub";
  write_file(stub_path, stub);
  fs::path program = pack(small_tree(), {"--stub", stub_path.string()});
  std::vector<uint8_t> bytes = read_file(program);
  ASSERT_GT(bytes.size(), 14002u);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin()));
  EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.begin() + 14000,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(bytes[14000], 0x60);
  EXPECT_EQ(bytes[14001], 0xEA);
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(PackRoundTrip, TheBuiltInStubComesFirstAndTheArchiveInItsWindow) {
  // Without --target the stub is this machine's; --target takes either
  // machine by its name or by Debian's.
  struct Row {
    std::vector<std::string> options;
    std::string machine;
  };
  const Row rows[] = {
      {{}, own_machine()},
      {{"--target", "x86_64"}, "x86_64"},
      {{"--target=amd64"}, "x86_64"},
      {{"--target", "aarch64"}, "aarch64"},
      {{"--target", "arm64"}, "aarch64"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.empty() ? "no --target" : row.options.back());
    fs::path program = pack(small_tree(), row.options);
    std::vector<uint8_t> stub = read_file(stub_program_for(row.machine));
    std::vector<uint8_t> bytes = read_file(program);
    size_t offset = archive_offset(row.machine);
    ASSERT_GT(bytes.size(), std::max(offset, stub.size()) + 2);
    EXPECT_EQ(bytes[offset], 0x60);
    EXPECT_EQ(bytes[offset + 1], 0xEA);
    if (offset < stub.size()) {
      // In the stub's region: the main header and the size word of the
      // extended header that spans the rest of the stub, which is as built.
      size_t rest = offset + 8 + (bytes[offset + 2] | bytes[offset + 3] << 8) + 2;
      EXPECT_EQ(bytes[rest - 2] | bytes[rest - 1] << 8, static_cast<int>(stub.size() - rest));
      EXPECT_TRUE(std::equal(stub.begin(), stub.begin() + offset, bytes.begin()));
      EXPECT_TRUE(std::equal(stub.begin() + rest, stub.end(), bytes.begin() + rest));
      EXPECT_EQ(crc32_of(std::span<const uint8_t>(bytes).subspan(rest, stub.size() - rest)),
                little_endian(bytes, stub.size(), 4));
    } else {
      EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin()));
      EXPECT_TRUE(std::all_of(bytes.begin() + stub.size(), bytes.begin() + offset, [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
  }
}

TEST_F(PackRoundTrip, AStubFileWinsOverTheTarget) {
  // --stub names the program whatever machine --target names.
  std::vector<uint8_t> stub(100, 0x7F);
  fs::path stub_path = work_ / "short.stub";
  write_file(stub_path, stub);
  for (const std::string& machine : stub_machines()) {
    SCOPED_TRACE(machine);
    std::vector<uint8_t> bytes = read_file(pack(small_tree(), {"--target", machine, "--stub", stub_path.string()}));
    ASSERT_GT(bytes.size(), 14002u);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin()));
    EXPECT_EQ(bytes[14000], 0x60);
  }
}

TEST_F(PackRoundTrip, AStubLongerThan14000BytesIsFollowedDirectlyByTheArchive) {
  // A stub of 15,500 bytes without a region (the built stubs are longer and
  // have one): the archive follows it directly, where ruvedi-host, reading
  // the file as a stub would, finds it.
  constexpr size_t kLongSize = 15500;
  fs::path stub_path = work_ / "long.stub";
  write_file(stub_path, std::vector<uint8_t>(kLongSize, 0x7F));

  TreeSpec tree = small_tree();
  fs::path program = pack(tree, {"--stub", stub_path.string()});
  std::vector<uint8_t> bytes = read_file(program);
  EXPECT_EQ(bytes[kLongSize], 0x60);
  EXPECT_EQ(bytes[kLongSize + 1], 0xEA);

  expect_host_extracts(program, tree);
}

TEST_F(PackRoundTrip, AStubWithARegionHoldsTheMainHeaderThere) {
  // This machine's stub with its region, as a stub that does not fit is
  // built (one that fits is grown past 24000 bytes with a region: the kernel
  // loads only the program's segments, so bytes after them change nothing
  // in it). The main header goes into the region; the stub's bytes after it
  // are an extended header that every reader steps over.
  std::vector<uint8_t> stub = read_file(stub_program());
  size_t region = 0;
  if (std::optional<size_t> built = pack::archive_region_in(stub)) {
    region = *built;
  } else {
    region = std::max<size_t>(stub.size(), 14000) + 100;
    stub.resize(region, 0);
    const std::string_view mark = format::kArchiveRegionMark;
    stub.insert(stub.end(), mark.begin(), mark.end());
    stub.resize(region + format::kArchiveRegionSize + 1000, 0);
  }
  ASSERT_GT(stub.size(), 24000u);
  fs::path stub_path = work_ / "region.stub";
  write_file(stub_path, stub);

  TreeSpec tree = small_tree();
  fs::path program = pack(tree, {"--stub", stub_path.string()});
  std::vector<uint8_t> bytes = read_file(program);
  EXPECT_EQ(bytes[region], 0x60);
  EXPECT_EQ(bytes[region + 1], 0xEA);
  std::vector<StoredEntry> entries = entries_in(bytes, region);
  EXPECT_EQ(entries.size(), tree.folders.size() + tree.files.size());

  RunResult result = extract(program);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out, extraction_transcript(program, entries, {}));
  expect_tree_extracted(destination_.path(), tree);
  RunResult host = run_host(program, {"-t"});
  EXPECT_EQ(host.exit_code, 0) << host.out;
}

TEST_F(PackRoundTrip, ArchiveOnlyIsTheBareArchive) {
  TreeSpec tree = small_tree();
  fs::path archive = pack(tree, {"--archive-only"}, "kit.vek");
  std::vector<uint8_t> bytes = read_file(archive);
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0x60);
  EXPECT_EQ(bytes[1], 0xEA);
  EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_EQ(entries_in(bytes, 0).size(), tree.folders.size() + tree.files.size());

  // Behind a program's bytes it is a self-extracting file again.
  fs::path program = work_ / "joined.run";
  write_file(program, program_file_with(bytes));
  expect_host_extracts(program, tree);
}

TEST_F(PackRoundTrip, ANameOf511BytesComesBackWhole) {
  std::string folder = "Deep/" + std::string(250, 'a');
  std::string file = folder + "/" + std::string(255, 'b');  // 511 bytes, the longest kept
  ASSERT_EQ(file.size(), 511u);
  TreeSpec tree{{"Deep", folder}, {{file, bytes_of("deep\n"), 1600000000}}};
  fs::path program = pack(tree, {});

  RunResult result = extract(program, {"-y"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  expect_tree_extracted(destination_.path(), tree);
}

}  // namespace
}  // namespace ruvedi::test
