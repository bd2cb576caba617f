// The real stubs, this machine's, the other's (run under qemu-user) and the
// Windows stub (under wine): each
// must end before the archive scan window does (24,000 bytes at most) or
// hold a region for the archive's main header, and a self-extracting file
// made of its bytes and an archive, as the packer lays them out, lists itself
// when run directly. Its own path then comes from the
// system, so the path line is checked loosely and everything else byte for
// byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "pack/output/sfx_layout.h"
#include "support/both_programs.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

constexpr uintmax_t kStubBudget = 24000;

// The lines of a run's output after the "Processing archive: " line, and that line.
struct SplitOutput {
  std::string before;        // the banner
  std::string path_line;     // "Processing archive: ...\n"
  std::string after;
};

SplitOutput split(const std::string& out) {
  SplitOutput s;
  size_t at = out.find("Processing archive: ");
  if (at == std::string::npos) {
    s.before = out;
    return s;
  }
  size_t end = out.find('\n', at);
  end = end == std::string::npos ? out.size() : end + 1;
  s.before = out.substr(0, at);
  s.path_line = out.substr(at, end - at);
  s.after = out.substr(end);
  return s;
}

class Stub : public ::testing::TestWithParam<ProgramKind> {
 protected:
  fs::path make_self_extractor(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& archive);
  RunResult run_stub(const fs::path& program, const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run(program_command(GetParam(), program, args), options);
  }
};

fs::path Stub::make_self_extractor(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& archive) {
  fs::path path = dir / name;
  write_file(path, self_extracting_file(read_file(stub_program(GetParam())), archive));
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return path;
}

TEST_P(Stub, FitsBeforeTheScanWindowEnds) {
  // Within the budget, or over it with a region for the main header that the
  // packer can use; and a region only in a stub that would not fit without it.
  fs::path path = stub_program(GetParam());
  ASSERT_TRUE(fs::exists(path)) << path;
  std::vector<uint8_t> stub = read_file(path);
  std::optional<size_t> region = pack::archive_region_in(stub);
  if (!region) {
    EXPECT_LE(stub.size(), kStubBudget);
    return;
  }
  EXPECT_NO_THROW(pack::archive_offset_for(stub, path.string()));
  EXPECT_GT(stub.size() - static_cast<size_t>(format::kArchiveRegionSize), kStubBudget) << "the stub would fit without its region";
}

TEST_P(Stub, SelfExtractingFileListsItself) {
  TempDir dir;
  std::vector<FixtureEntry> entries(2);
  entries[0].header = file_header("README.TXT", 0x1AAC528F);
  entries[0].data = bytes_of("Read me.\n");
  entries[1].header = file_header("DOCS\\GUIDE.TXT", 0x1AAC528F);
  entries[1].data = bytes_of("A guide of a few words.\n");
  fs::path program = make_self_extractor(dir, "SETUP.run", build_archive(main_header("Welcome!\n"), entries));

  char crc_a[9];
  char crc_b[9];
  std::snprintf(crc_a, sizeof crc_a, "%08X", crc32_of(entries[0].data));
  std::snprintf(crc_b, sizeof crc_b, "%08X", crc32_of(entries[1].data));
  RunResult r = run_stub(program, {"-l"});
  SplitOutput s = split(r.out);
  EXPECT_EQ(s.before, banner("SETUP.run"));
  const fs::path own_file = fs::canonical(program);
  EXPECT_EQ(s.path_line, "Processing archive: " +
                             (GetParam() == ProgramKind::WindowsStub ? wine_spelling(own_file) : dos_spelling(own_file)) +
                             "\n");
  EXPECT_EQ(s.after, std::string("Archive date      : 1993-05-12 10:20:30\n") + "Welcome!\n" +
                         "Filename       Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                         "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n"
                         "README.TXT            9          9 1.000 93-05-12 10:20:30 " + crc_a + " A--W B 0 \n" +
                         "GUIDE.TXT            24         24 1.000 93-05-12 10:20:30 " + crc_b + " A--W B+0 \n" +
                         "------------ ---------- ---------- -----\n" +
                         "     2 files         33         33 1.000\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");

  // Started from its own folder by a relative name, it still finds itself.
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  RunResult relative = run_stub("./SETUP.run", {"-l"}, in_dir);
  EXPECT_EQ(relative.out, r.out);
  EXPECT_EQ(relative.exit_code, 0);
}

TEST_P(Stub, AsksAndHelpsLikeTheHostProgram) {
  TempDir dir;
  fs::path program = make_self_extractor(dir, "EMPTY.run", build_archive(main_header(), {}));
  RunOptions answer_yes;
  answer_yes.stdin_text = "y\n";
  RunResult r = run_stub(program, {}, answer_yes);
  SplitOutput s = split(r.out);
  EXPECT_EQ(s.before, banner("EMPTY.run"));
  EXPECT_EQ(s.after, "Archive date      : 1993-05-12 10:20:30\nContinue extraction?      0 file(s)\n");
  EXPECT_EQ(r.exit_code, 0);

  // The help text is the same as ruvedi-host's for a file of the same name.
  fs::path same_name = dir / "host" / "EMPTY.run";
  fs::create_directories(same_name.parent_path());
  fs::copy_file(program, same_name);
  r = run_stub(program, {"-?"});
  RunResult host = run_host(same_name, {"-?"});
  EXPECT_EQ(r.out, host.out);
  EXPECT_EQ(r.exit_code, 1);
}

TEST_P(Stub, WithoutAnArchiveItFindsNone) {
  // A bare stub shorter than the scan window's end: the scan meets the end
  // of the file. A longer one (with its empty region) is searched past the
  // window, as ruvedi-host searches the same file.
  TempDir dir;
  fs::path program = dir / "BARE.run";
  fs::copy_file(stub_program(GetParam()), program);
  RunResult r = run_stub(program, {"-l"});
  SplitOutput s = split(r.out);
  EXPECT_EQ(s.before, banner("BARE.run"));
  if (fs::file_size(program) < static_cast<uintmax_t>(format::kScanEnd)) {
    EXPECT_EQ(s.after, "\nCan't read file!  Damaged file?\n");
  }
  EXPECT_EQ(s.after, split(run_host(program, {"-l"}).out).after);
  EXPECT_EQ(r.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(EachMachine, Stub, ::testing::Values(ProgramKind::Stub, ProgramKind::CrossStub, ProgramKind::WindowsStub),
                         program_kind_name);

}  // namespace
}  // namespace ruvedi::test
