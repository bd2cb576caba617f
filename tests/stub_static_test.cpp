// The stubs as a stranger's machine meets them: static executables for their
// machine (x86-64, aarch64) that need no program interpreter and no shared
// library, run in an empty root folder that holds only the self-extracting
// file, /tmp and /dev/null (with and without /proc); the other machine's stub
// runs there under a static qemu-user copied in beside it. This machine's
// stub also finds its own file by the rules used when /proc is missing:
// argv[0] as given when it holds a '/', else along PATH (under qemu-user the
// emulator, not the stub, finds the file and answers for /proc/self/exe).
// The runs in a root folder of their own need root (chroot) and a system that
// allows mount namespaces; elsewhere they are skipped.
#include <elf.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/both_programs.h"
#include "support/sample_data.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

template <typename T>
T read_at(const std::vector<uint8_t>& file, uint64_t offset) {
  T value{};
  if (offset + sizeof value <= file.size()) std::memcpy(&value, file.data() + offset, sizeof value);
  return value;
}

TEST(StaticStub, HasNoInterpreterAndNeedsNoLibrary) {
  for (const auto& [machine, elf_machine] : {std::pair{"x86_64", EM_X86_64}, std::pair{"aarch64", EM_AARCH64}}) {
    SCOPED_TRACE(machine);
    std::vector<uint8_t> file = read_file(stub_program_for(machine));
    auto header = read_at<Elf64_Ehdr>(file, 0);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
    EXPECT_EQ(header.e_type, ET_EXEC);
    EXPECT_EQ(header.e_machine, elf_machine);
    // The section headers are dropped: only the program headers are needed to run.
    EXPECT_EQ(header.e_shoff, 0u);
    EXPECT_EQ(header.e_shnum, 0);
    ASSERT_EQ(header.e_phentsize, sizeof(Elf64_Phdr));
    int loads = 0;
    uint64_t end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
      auto segment = read_at<Elf64_Phdr>(file, header.e_phoff + uint64_t{header.e_phentsize} * i);
      EXPECT_NE(segment.p_type, PT_INTERP) << "a program interpreter is named";
      if (segment.p_type == PT_LOAD) ++loads;
      end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
      if (segment.p_type != PT_DYNAMIC) continue;
      for (uint64_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
           at += sizeof(Elf64_Dyn)) {
        auto entry = read_at<Elf64_Dyn>(file, at);
        if (entry.d_tag == DT_NULL) break;
        EXPECT_NE(entry.d_tag, DT_NEEDED) << "a shared library is needed";
      }
    }
    EXPECT_GT(loads, 0);
    EXPECT_EQ(end, file.size()) << "bytes after the last segment";
  }
}

std::string text_of(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A self-extracting file made by the packer for a machine, and what it holds.
struct PackedFile {
  TempDir sources;
  TempDir output;
  fs::path program = output / "SETUP.run";
  std::string machine;
  std::vector<std::pair<std::string, std::string>> files = {
      {"README.TXT", "Read me first.\n"},
      {"data/table.bin", std::string(70000, '\0') + "tail"},
      {"data/notes.txt", text_of(text_bytes(20000))},
  };

  explicit PackedFile(std::string target = own_machine()) : machine(std::move(target)) {
    for (const auto& [name, bytes] : files) {
      fs::create_directories((sources / name).parent_path());
      write_file(sources / name, bytes);
    }
    RunResult packed = run({pack_program().string(), "-q", "--target", machine, program.string(),
                            (sources / "README.TXT").string(), (sources / "data").string()});
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
  }
};

// An empty root folder: the file, /tmp and /dev/null, nothing else.
struct BareRoot {
  TempDir root;

  explicit BareRoot(const fs::path& program, const fs::path& where = "/SETUP.run") {
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "dev");
    EXPECT_EQ(mknod((root / "dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::path target = root.path() / where.relative_path();
    fs::create_directories(target.parent_path());
    fs::copy_file(program, target);
    fs::permissions(target, fs::perms::owner_all);
  }
  RunResult run_inside(const std::vector<std::string>& argv, bool with_proc, RunOptions options = {}) {
    if (with_proc) fs::create_directories(root / "proc");
    options.root = root.path();
    options.mount_proc = with_proc;
    if (!options.cwd) options.cwd = "/tmp";
    if (!options.environment) options.environment = std::vector<std::string>{"PATH=/bin:/usr/bin"};
    RunResult r = run(argv, options);
    if (with_proc) fs::remove(root / "proc");
    return r;
  }
};

// The output with the "Processing archive:" line taken out, and that line.
std::pair<std::string, std::string> without_path_line(const std::string& out) {
  size_t at = out.find("Processing archive: ");
  if (at == std::string::npos) return {out, ""};
  size_t end = out.find('\n', at) + 1;
  return {out.substr(0, at) + out.substr(end), out.substr(at, end - at)};
}

// Whether this process may give a child a root folder and mounts of its own
// (root, and a system that allows mount namespaces).
bool can_use_own_root() {
  if (geteuid() != 0) return false;
  pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS) == 0 && chroot("/") == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#define REQUIRE_ROOT() \
  if (!can_use_own_root()) GTEST_SKIP() << "a root folder of its own needs root (chroot, mount namespace)"

// Whether a program runs without any file beside it: a static executable.
bool is_static_executable(const fs::path& program) {
  std::vector<uint8_t> file = read_file(program);
  auto header = read_at<Elf64_Ehdr>(file, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  for (int i = 0; i < header.e_phnum; ++i)
    if (read_at<Elf64_Phdr>(file, header.e_phoff + uint64_t{header.e_phentsize} * i).p_type == PT_INTERP) return false;
  return true;
}

class EmptyRoot : public ::testing::TestWithParam<ProgramKind> {};

TEST_P(EmptyRoot, RunsWithAndWithoutProc) {
  REQUIRE_ROOT();
  bool cross = GetParam() == ProgramKind::CrossStub;
  if (cross && (cross_emulator().empty() || !is_static_executable(cross_emulator())))
    GTEST_SKIP() << "an empty root needs a static qemu-" << cross_machine() << " (qemu-user-static)";
  PackedFile packed(cross ? cross_machine() : own_machine());
  for (bool with_proc : {false, true}) {
    SCOPED_TRACE(with_proc ? "with /proc" : "without /proc");
    BareRoot bare(packed.program);
    std::vector<std::string> runner;
    if (cross) {
      fs::copy_file(cross_emulator(), bare.root / "qemu");
      fs::permissions(bare.root / "qemu", fs::perms::owner_all);
      runner.push_back("/qemu");
    }
    for (const char* command : {"-l", "-t", "-y"}) {
      SCOPED_TRACE(command);
      // The same file read by ruvedi-host, extracting into a folder of its own.
      TempDir host_dir;
      RunOptions in_host_dir;
      in_host_dir.cwd = host_dir.path();
      RunResult expected = run_host(packed.program, {command}, in_host_dir);
      std::vector<std::string> argv = runner;
      argv.insert(argv.end(), {"/SETUP.run", command});
      RunResult r = bare.run_inside(argv, with_proc);
      EXPECT_EQ(without_path_line(r.out).first, without_path_line(expected.out).first);
      EXPECT_EQ(without_path_line(r.out).second, "Processing archive: \\SETUP.run\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exit_code, 0);
    }
    for (const auto& [name, bytes] : packed.files)
      EXPECT_EQ(read_text(bare.root / "tmp" / name), bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EachMachine, EmptyRoot, ::testing::Values(ProgramKind::Stub, ProgramKind::CrossStub),
                         program_kind_name);

TEST(StaticStub, FindsItsOwnFileWithoutProc) {
  REQUIRE_ROOT();
  PackedFile packed;
  std::string long_folder;
  while (long_folder.size() < 600) long_folder += "/a-folder-with-a-long-name-" + std::to_string(long_folder.size());
  std::string long_path = long_folder + "/SETUP.run";
  std::string long_dos = long_path;
  for (char& c : long_dos) c = c == '/' ? '\\' : c;
  struct Row {
    const char* what;
    std::string location;                // where the file lies in the root
    std::vector<std::string> argv;       // argv[0] first
    std::string path;                    // PATH
    std::string cwd;
    std::string shown;                   // the "Processing archive:" line's path
  };
  const Row rows[] = {
      {"an absolute argv[0]", "/apps/SETUP.run", {"/apps/SETUP.run"}, "/bin", "/tmp", "\\apps\\SETUP.run"},
      {"a relative argv[0]", "/apps/SETUP.run", {"../apps/SETUP.run"}, "/bin", "/tmp", "..\\apps\\SETUP.run"},
      {"a bare name found along PATH", "/apps/SETUP.run", {"SETUP.run"}, "/nothing:/tmp:/apps:/bin", "/tmp",
       "\\apps\\SETUP.run"},
      {"an empty PATH entry is the current folder", "/apps/SETUP.run", {"SETUP.run"}, "/nothing::/bin", "/apps",
       ".\\SETUP.run"},
      {"a folder name holding a backslash", "/we\\ird/SETUP.run", {"/we\\ird/SETUP.run"}, "/bin", "/tmp",
       "\\we\\ird\\SETUP.run"},
      {"a path longer than the line shows", long_path, {long_path}, "/bin", "/tmp",
       "..." + long_dos.substr(long_dos.size() - 508)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BareRoot bare(packed.program, row.location);
    RunOptions options;
    options.program_file = row.location;
    options.environment = std::vector<std::string>{"PATH=" + row.path};
    options.cwd = row.cwd;
    std::vector<std::string> argv = row.argv;
    argv.push_back("-t");
    RunResult r = bare.run_inside(argv, false, options);
    EXPECT_EQ(without_path_line(r.out).second, "Processing archive: " + row.shown + "\n");
    EXPECT_NE(r.out.find("     4 file(s)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_code, 0);
  }

  // A name found nowhere: the program says which file it could not open.
  BareRoot bare(packed.program, "/apps/SETUP.run");
  fs::copy_file(packed.program, bare.root / "tmp" / "SETUP.run");
  fs::permissions(bare.root / "tmp" / "SETUP.run", fs::perms::owner_read);  // not executable: not taken
  RunOptions options;
  options.program_file = "/apps/SETUP.run";
  options.environment = std::vector<std::string>{"PATH=/tmp:/bin"};
  RunResult r = bare.run_inside({"SETUP.run", "-l"}, false, options);
  EXPECT_EQ(r.out, banner("RUVEDI.EXE") + "\nCan't open RUVEDI.EXE\n");
  EXPECT_EQ(r.exit_code, 1);
}

class OwnFile : public ::testing::TestWithParam<ProgramKind> {};

TEST_P(OwnFile, OpensWhateverItsPath) {
  // Through /proc where the system has it (or qemu-user answers for it): a
  // folder name holding a backslash and a path too long for the path line
  // both still open.
  PackedFile packed(GetParam() == ProgramKind::CrossStub ? cross_machine() : own_machine());
  TempDir dir;
  fs::path odd = dir / "we\\ird";
  fs::path deep = dir.path();
  while (deep.string().size() < 700) deep /= "a-folder-with-a-long-name";
  for (const fs::path& folder : {odd, deep}) {
    fs::create_directories(folder);
    fs::copy_file(packed.program, folder / "SETUP.run");
    fs::permissions(folder / "SETUP.run", fs::perms::owner_all);
    RunResult r = run(program_command(GetParam(), folder / "SETUP.run", {"-t"}));
    std::string dos = dos_spelling(folder / "SETUP.run");
    std::string shown = dos.size() < 512 ? dos : "..." + dos.substr(dos.size() - 508);
    EXPECT_EQ(without_path_line(r.out).second, "Processing archive: " + shown + "\n");
    EXPECT_NE(r.out.find("     4 file(s)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_code, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EachMachine, OwnFile, ::testing::Values(ProgramKind::Stub, ProgramKind::CrossStub),
                         program_kind_name);

}  // namespace
}  // namespace ruvedi::test
