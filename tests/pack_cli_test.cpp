// ruvedi-pack's command line as a user meets it: what it prints when all goes
// well, the names it gives the entries, and every refusal with its message on
// standard error, its exit code (2 for usage errors, 1 for the rest), and no
// OUTPUT or temporary file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "pack/pack_error.h"
#include "pack/pack_options.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

// Every usage error (exit code 2) in the refusals ends with this hint. Runtime failures (exit code
// 1) end without it, so the expected messages add it only to the code-2 cases.
const std::string kTry = "Try 'ruvedi-pack --help' for more information.\n";
// The last line of each case-clash refusal. It is kept without the "ruvedi-pack: " prefix because
// the expected messages write that prefix themselves, between this and the clash line before it.
const std::string kAllowClashes = "--allow-case-clashes packs names that differ only in letter case\n";

// Every entry below folder, whether file, folder, link or pipe, as a path relative to folder. The
// set is sorted, so walk order does not matter. Comparing the sets from before and after a run
// shows any file the run left, such as OUTPUT or its temporary file, and any file it removed.
std::set<std::string> names_in(const fs::path& folder) {
  // Filled by one recursive walk. Each name is relative to folder, so two TempDirs with different
  // paths give comparable sets.
  std::set<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(item.path(), folder).string());
  return names;
}

// The packer always comes first in argv, followed by args exactly as given. Relative OUTPUT and
// INPUT names resolve against cwd, which is the working folder the runner is given. as_nobody is
// passed on to the runner unchanged.
RunResult pack_in(const fs::path& cwd, const std::vector<std::string>& args, bool as_nobody = false) {
  std::vector<std::string> argv{pack_program().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = cwd;
  options.as_nobody = as_nobody;
  return run(argv, options);
}

// The expected summary ends with OUTPUT's size in bytes. Reading that size from the written file
// keeps the tests independent of what the compressor produces.
std::string file_size_text(const fs::path& path) { return std::to_string(fs::file_size(path)); }

// The contents of every small regular file below folder, to show that a
// refused run changed none.
std::map<std::string, std::vector<uint8_t>> small_files_in(const fs::path& folder) {
  // Maps each relative path to its full contents. Two snapshots compare equal only if every file
  // is there with the same bytes.
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    // is_regular_file follows links, so a link to a file would count as a file. Links are
    // therefore skipped. The 1 MiB limit keeps the 4 GiB sparse inputs of the refusals from being
    // read in full.
    if (item.is_regular_file() && !item.is_symlink() && item.file_size() < (1u << 20))
      files[fs::relative(item.path(), folder).string()] = read_file(item.path());
  }
  return files;
}

// ---- Runs that succeed ----------------------------------------------------------

TEST(PackCli, HelpAndVersion) {
  TempDir dir;
  // Help goes to standard output, exits 0 and writes nothing to standard error.
  RunResult help = pack_in(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: ruvedi-pack [options] OUTPUT INPUT...\n")) << help.out;
  EXPECT_EQ(help.err, "");
  // -h is checked against the whole --help text, not only against the usage line.
  EXPECT_EQ(pack_in(dir.path(), {"-h"}).out, help.out);

  RunResult version = pack_in(dir.path(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // The version line is compared in full, including its line feed.
  EXPECT_EQ(version.out, "ruvedi-pack 1.0.0\n");
  // Neither help nor version creates any file in the working folder, not even an OUTPUT.
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// Every option the help names is one the program knows, and the manual page
// and the user guide name the same ones: none is left out of any of them.
TEST(PackCli, HelpManualPageAndGuideNameTheSameOptions) {
  // Returns the set of distinct long option names found in a text. Duplicates and order in the
  // text do not matter.
  auto long_options_in = [](std::string text) {
    // The manual page writes each '-' as "\\-".
    for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    std::set<std::string> names;
    // The match must end in a letter and stops at '=' or any other non-letter. For example,
    // "--threads=257" yields "--threads", and a bare "--" is not matched.
    std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
      names.insert(it->str());
    return names;
  };
  // The help text is taken from the library function, not from running the program. The option set
  // therefore comes from the same code the parser is built with.
  std::string help(pack::pack_help_text());
  std::string guide = read_text(fs::path(RUVEDI_SOURCE_DIR) / "docs/usage.md");
  // Keeps the guide from its start up to the first "## " heading that follows "## Packing".
  // Options that the guide names only in later sections are left out.
  guide = guide.substr(0, guide.find("\n## ", guide.find("## Packing")  + 1));  // the packer's part
  std::set<std::string> in_help = long_options_in(help);
  // The manual page, after the "\-" escapes are removed, must name exactly the options of the
  // help, no more and no fewer.
  EXPECT_EQ(long_options_in(read_text(fs::path(RUVEDI_SOURCE_DIR) / "docs/man/ruvedi-pack.1")), in_help);
  EXPECT_EQ(long_options_in(guide), in_help);
  // If the help parsed to an empty set, the two equalities above would pass trivially. This check
  // makes sure they compare real sets.
  EXPECT_TRUE(in_help.contains("--password-file"));

  // Each option is parsed with "1" after it, then OUTPUT and INPUT. Any PackError other than
  // "unknown option" is accepted, for example a value such as "1" being rejected. Only an unknown
  // name fails.
  for (const std::string& name : in_help) {
    std::vector<std::string> args{name, "1", "out.run", "in"};
    try {
      pack::parse_pack_options(args);
    } catch (const pack::PackError& error) {
      EXPECT_FALSE(std::string(error.what()).starts_with("unknown option")) << error.what();
    }
  }
}

TEST(PackCli, AProgramForWindowsGetsExeWhenItsNameHasNoExtension) {
  // Each case holds the arguments and the OUTPUT name the parser should end up with.
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"--target", "windows", "setup", "in"}, "setup.exe"},
      {{"--target=windows", "out/setup", "in"}, "out/setup.exe"},
      {{"--target", "windows", "kit.d/setup", "in"}, "kit.d/setup.exe"},  // a dot in a folder's name
      {{"--target", "windows", ".setup", "in"}, ".setup.exe"},            // a leading dot is no extension
      {{"--target", "windows", "setup.exe", "in"}, "setup.exe"},
      {{"--target", "windows", "setup.com", "in"}, "setup.com"},
      {{"--target", "windows", "setup.run", "in"}, "setup.run"},
      {{"--target", "windows", "--stub", "mine.exe", "setup", "in"}, "setup"},  // the stub is no Windows stub
      {{"--target", "x86_64", "setup", "in"}, "setup"},
      {{"setup", "in"}, "setup"},
  };
  // Parsing alone decides the name, and no program is run. c.args[size - 2] is the OUTPUT
  // argument, printed to tell a failing case apart.
  for (const auto& c : cases) {
    EXPECT_EQ(pack::parse_pack_options(c.args).output, c.output) << c.args[c.args.size() - 2];
  }
}

TEST(PackCli, SummaryLineVerboseLinesAndQuiet) {
  // Three regular files give five entries, counting the two folders. The empty file is included so
  // it shows in the verbose listing.
  TempDir dir;
  fs::create_directories(dir / "in/sub");
  write_file(dir / "in/a.txt", "hello\n");
  write_file(dir / "in/sub/b.bin", std::string(1000, 'b'));
  write_file(dir / "in/sub/empty", "");

  // -m 0 stores each file as it is, so 6 + 1000 + 0 = 1006 bytes go in and 1006 come out, which is
  // 100.0%.
  RunResult normal = pack_in(dir.path(), {"-m", "0", "out.run", "in"});
  EXPECT_EQ(normal.exit_code, 0) << normal.err;
  EXPECT_EQ(normal.out, "5 entries, 1006 bytes -> 1006 bytes (100.0%); out.run is " +
                            file_size_text(dir / "out.run") + " bytes\n");
  EXPECT_EQ(normal.err, "");

  // -m0 takes its value in the same argument. Folders and the empty file show "-" because they
  // have no bytes to give a percentage of.
  RunResult verbose = pack_in(dir.path(), {"-v", "-m0", "out.run", "in"});
  EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
  EXPECT_EQ(verbose.out,
            "folder          0 ->          0       -  in\n"
            "stored          6 ->          6  100.0%  in/a.txt\n"
            "folder          0 ->          0       -  in/sub\n"
            "stored       1000 ->       1000  100.0%  in/sub/b.bin\n"
            "stored          0 ->          0       -  in/sub/empty\n"
            "5 entries, 1006 bytes -> 1006 bytes (100.0%); out.run is " +
                file_size_text(dir / "out.run") + " bytes\n");

  // With the default method the 1000 identical bytes are compressed, so the verbose line says
  // "packed" rather than "stored".
  RunResult compressed = pack_in(dir.path(), {"-v", "out.run", "in/sub/b.bin"});
  EXPECT_EQ(compressed.exit_code, 0) << compressed.err;
  EXPECT_TRUE(compressed.out.starts_with("packed       1000 -> ")) << compressed.out;

  // -q silences the summary, and a successful run has nothing to write to standard error either.
  RunResult quiet = pack_in(dir.path(), {"-q", "out.run", "in"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

// The stored names, as -v shows them, for the ways an INPUT can be spelt, with
// the links stored as links and, with -L, followed.
TEST(PackCli, EntryNamesFollowTheInputsOwnName) {
  // The tree is a folder two levels deep, a file, a link to a file outside the tree and a link to
  // a folder inside it.
  TempDir dir;
  fs::create_directories(dir / "top/docs/deep");
  write_file(dir / "top/docs/deep/z.md", "z");
  write_file(dir / "top/readme", "r");
  write_file(dir / "elsewhere.txt", "target\n");
  // The link's target text "../elsewhere.txt" is 16 bytes, and the file it leads to holds 7 bytes.
  // Those are the sizes checked at the end.
  fs::create_symlink("../elsewhere.txt", dir / "top/link.txt");
  // A relative link to the sibling folder, so following it with -L repeats docs' contents under
  // docs-link.
  fs::create_symlink("docs", dir / "top/docs-link");

  struct Case {
    fs::path cwd;
    std::vector<std::string> inputs;  // -L first: links followed
    std::vector<std::string> names;
  };
  // A stored name starts at the last component of its INPUT, so an absolute path keeps only
  // "readme". A trailing '/' changes nothing for a folder. "." and ".." store the folder's
  // contents with no leading folder name.
  const Case cases[] = {
      {dir.path(), {"top/docs"}, {"docs", "docs/deep", "docs/deep/z.md"}},
      {dir.path(), {"top/docs/"}, {"docs", "docs/deep", "docs/deep/z.md"}},
      {dir.path(), {dir.path().string() + "/top/readme"}, {"readme"}},
      {dir.path(), {"top/readme", "top/docs/deep"}, {"deep", "deep/z.md", "readme"}},
      {dir / "top", {"."}, {"docs", "docs-link", "docs/deep", "docs/deep/z.md", "link.txt", "readme"}},
      {dir / "top", {"-L", "."}, {"docs", "docs-link", "docs-link/deep", "docs-link/deep/z.md", "docs/deep",
                                  "docs/deep/z.md", "link.txt", "readme"}},
      {dir / "top/docs", {".."}, {"docs", "docs-link", "docs/deep", "docs/deep/z.md", "link.txt", "readme"}},
      {dir / "top/docs", {"-L", ".."}, {"docs", "docs-link", "docs-link/deep", "docs-link/deep/z.md",
                                        "docs/deep", "docs/deep/z.md", "link.txt", "readme"}},
      {dir.path(), {"top/link.txt"}, {"link.txt"}},
      // An INPUT that is a link is a link too; with a '/' after it, the
      // folder it leads to.
      {dir.path(), {"top/docs-link"}, {"docs-link"}},
      {dir.path(), {"top/docs-link/"}, {"docs-link", "docs-link/deep", "docs-link/deep/z.md"}},
  };
  // Every case writes the same out.run. Each later run replaces the earlier result, which is
  // accepted silently as an earlier archive.
  for (const Case& c : cases) {
    fs::path output = dir / "out.run";
    std::vector<std::string> args{"-v", "-m0", output.string()};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    // cwd differs between cases, so "." and ".." are resolved against top or top/docs.
    RunResult result = pack_in(c.cwd, args);
    // The last INPUT names the case in the message. The first INPUT adds "-L" where links are
    // followed.
    ASSERT_EQ(result.exit_code, 0) << c.inputs.back() << ": " << result.err;
    EXPECT_EQ(packed_names(result.out), c.names) << c.inputs.front() << " " << c.inputs.back();
  }
  // A link holds its target; followed, what it points to.
  RunResult link = pack_in(dir.path(), {"-v", "-m0", "out.run", "top/link.txt"});
  // Without -L the entry holds the link's 16-byte target text.
  EXPECT_TRUE(link.out.starts_with("stored         16 ->         16")) << link.out;
  RunResult followed = pack_in(dir.path(), {"-v", "-m0", "-L", "out.run", "top/link.txt"});
  // With -L it holds the 7 bytes of elsewhere.txt.
  EXPECT_TRUE(followed.out.starts_with("stored          7 ->          7")) << followed.out;
}

TEST(PackCli, CaseClashesArePackedWithAWarningWhenAllowed) {
  // The two headers differ only in the case of "MARK". Extracted on a case-blind file system, one
  // would replace the other.
  TempDir dir;
  fs::create_directories(dir / "in");
  write_file(dir / "in/xt_MARK.h", "1");
  write_file(dir / "in/xt_mark.h", "2");
  // Allowed clashes still pack (exit 0), but each pair is named once on standard error.
  RunResult warned = pack_in(dir.path(), {"--allow-case-clashes", "out.run", "in"});
  EXPECT_EQ(warned.exit_code, 0) << warned.err;
  EXPECT_EQ(warned.err,
            "ruvedi-pack: warning: in/xt_MARK.h and in/xt_mark.h differ only in letter case; "
            "extracted, one would overwrite the other\n");
  // -q silences this warning as well.
  RunResult quiet = pack_in(dir.path(), {"-q", "--allow-case-clashes", "out.run", "in"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(PackCli, ACommentOf2047BytesFits) {
  // A one-byte input keeps the archive minimal, so only the comment's length can decide the run.
  TempDir dir;
  write_file(dir / "a.txt", "a");
  // 2046 bytes plus the added line feed make 2047, the most that fits. CommentTooLong passes 2047
  // and is refused at 2048.
  RunResult result = pack_in(dir.path(), {"-q", "--comment", std::string(2046, 'c'), "out.run", "a.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;  // with the line feed added: 2047
  // The file already ends with a line feed and is 2047 bytes long. It still fits, so no second
  // line feed is added to a comment that has one.
  write_file(dir / "note", std::string(2046, 'c') + "\n");
  result = pack_in(dir.path(), {"-q", "--comment-file", "note", "out.run", "a.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// ---- Refusals -----------------------------------------------------------------

struct Refusal {
  // Becomes the name of the parametrized test, so each label must be unique and a valid
  // identifier.
  const char* label;
  // May be null when the arguments are refused before any input is looked at.
  std::function<void(const fs::path&)> setup;  // builds the inputs in the folder
  std::vector<std::string> args;               // run in that folder
  // 2 for usage errors, 1 for the rest.
  int exit_code;
  std::string message;                         // standard error after "ruvedi-pack: "
};

// The refusal for an existing OUTPUT that is neither an earlier archive nor empty. It is shared by
// the cases where OUTPUT was left out and where OUTPUT carries a broken header.
std::string not_an_archive(const std::string& output) {
  return "the OUTPUT " + output +
         " exists and is not a self-extracting file or archive (was the OUTPUT name left out?); "
         "--force replaces it\n";
}

// 2 + 255 + 1 + 254 = 512 bytes, one more than fits. No component is longer than 255, so the file
// itself can be created.
std::string long_name() { return "d/" + std::string(255, 'a') + "/" + std::string(254, 'b'); }
// 2 + 250 + 1 + 253 = 506 bytes fit as they are. Adding ".part2" gives 512, one too many for the
// second part.
std::string long_part_name() { return "d/" + std::string(250, 'a') + "/" + std::string(253, 'b'); }

// Each refusal runs in a fresh TempDir, where setup builds its inputs before the run.
std::vector<Refusal> refusals() {
  // One small file in one folder, so the option under test is the only reason for the refusal.
  auto input_folder = [](const fs::path& dir) {
    fs::create_directories(dir / "in");
    write_file(dir / "in/a.txt", "a\n");
  };
  // The remaining 19998 bytes stay zero, and those zeros are what give the header its size and
  // CRC. At 20000 bytes the stub is under the 24000-byte limit, so only the false header can
  // refuse it.
  auto stub_with_false_header = [input_folder](const fs::path& dir) {
    // Builds the usual input folder as well, so the stub is the only problem.
    input_folder(dir);
    std::vector<uint8_t> stub(20000, 0);
    stub[15000] = 0x60;  // followed by an empty basic header, whose CRC is 0
    stub[15001] = 0xEA;
    write_file(dir / "false.stub", stub);
  };
  return {
      {"NoArguments", nullptr, {}, 2, "missing OUTPUT and INPUT\n" + kTry},
      {"NoInput", nullptr, {"out.run"}, 2, "no INPUT to pack\n" + kTry},
      {"BadMethod", input_folder, {"-m", "9", "out.run", "in"}, 2,
       "the method must be 0, 1, 2 or 3, not '9'\n" + kTry},
      {"UnknownOption", input_folder, {"--fast", "out.run", "in"}, 2,
       "unknown option '--fast'\n" + kTry},
      {"UnknownShortOption", input_folder, {"-x", "out.run", "in"}, 2, "unknown option '-x'\n" + kTry},
      {"UnknownLetterInAGroup", input_folder, {"-qx", "out.run", "in"}, 2,
       "unknown option '-x' in '-qx'\n" + kTry},
      {"QuietAndVerboseInOneGroup", input_folder, {"-qv", "out.run", "in"}, 2,
       "-q and -v exclude each other\n" + kTry},
      {"MethodTakesOneDigitOfAGroup", input_folder, {"-m12", "out.run", "in"}, 2,
       "the method must be 0, 1, 2 or 3, not '12'\n" + kTry},
      {"MethodWithoutValue", input_folder, {"out.run", "in", "-m"}, 2,
       "option '-m' needs a value\n" + kTry},
      {"BadThreads", input_folder, {"-j", "many", "out.run", "in"}, 2,
       "the number of threads must be 0 to 256, not 'many'\n" + kTry},
      {"TooManyThreads", input_folder, {"--threads=257", "out.run", "in"}, 2,
       "the number of threads must be 0 to 256, not '257'\n" + kTry},
      {"UnknownTarget", input_folder, {"--target", "riscv64", "out.run", "in"}, 2,
       "the target must be x86_64, aarch64 or windows, not 'riscv64'\n" + kTry},
      {"TargetOfABareArchive", input_folder, {"--archive-only", "--target=arm64", "out.vek", "in"}, 2,
       "--target and --archive-only exclude each other\n" + kTry},
      {"FlagWithAValue", input_folder, {"--force=yes", "out.run", "in"}, 2,
       "option '--force' takes no value\n" + kTry},
      {"FolderWithNothingAfterIt", input_folder, {"out.run", "in", "-C", "in"}, 2,
       "no INPUT follows -C in\n" + kTry},
      {"EmptyFolder", input_folder, {"out.run", "-C", "", "in"}, 2,
       "the folder given to -C is empty\n" + kTry},
      {"MissingFolder", input_folder, {"out.run", "-C", "nosuch", "a.txt"}, 1,
       "cannot read nosuch/a.txt: No such file or directory\n"},
      {"PasswordTwice", input_folder, {"--password", "pw", "--password-file", "pw.txt", "out.run", "in"}, 2,
       "give either --password or --password-file, not both\n" + kTry},
      {"MissingPasswordFile", input_folder, {"--password-file", "pw.txt", "out.run", "in"}, 1,
       "cannot read pw.txt: No such file or directory\n"},
      {"EmptyPasswordFile",
       [input_folder](const fs::path& dir) {
         // The file's first line is empty, so it yields no password even though the file exists.
         input_folder(dir);
         // The file holds nothing but a line end.
         write_file(dir / "pw.txt", "\n");
       },
       {"--password-file", "pw.txt", "out.run", "in"}, 1, "the password file pw.txt holds no password\n"},
      {"CommentTooLong", input_folder, {"--comment", std::string(2047, 'c'), "out.run", "in"}, 2,
       "the comment is 2048 bytes long; at most 2047 fit\n" + kTry},
      {"MissingInput", input_folder, {"out.run", "in", "nosuch"}, 1,
       "cannot read nosuch: No such file or directory\n"},
      {"FileOf4GiB",
       [](const fs::path& dir) {
         // Starts from an empty file so that the resize below makes it exactly the wanted size.
         write_file(dir / "big.bin", "");
         // 4294967296 is one more than the largest size an entry can hold. With --dos the file
         // cannot be split into parts.
         fs::resize_file(dir / "big.bin", 4294967296ull);  // sparse: no disk needed
       },
       {"--dos", "out.run", "big.bin"}, 1,
       "big.bin is 4 GiB or larger; an entry holds at most 4294967295 bytes (without --dos it is "
       "packed in parts)\n"},
      // The later parts of a large file are entries of their own: their names
      // must be free, and fit.
      {"PartNameTaken",
       [](const fs::path& dir) {
         // Without --dos the large file is split into parts, the second of which would be named
         // in/big.bin.part2.
         fs::create_directories(dir / "in");
         write_file(dir / "in/big.bin", "");
         fs::resize_file(dir / "in/big.bin", 4294967296ull);
         // This file takes that name, so the part and the file would share it.
         write_file(dir / "in/big.bin.part2", "x");
       },
       {"out.run", "in"}, 1,
       "two inputs would both be stored as in/big.bin.part2: in/big.bin (part 2) and in/big.bin.part2\n"},
      {"PartNameTakenInAnotherCase",
       [](const fs::path& dir) {
         // The same large file as above.
         fs::create_directories(dir / "in");
         write_file(dir / "in/big.bin", "");
         fs::resize_file(dir / "in/big.bin", 4294967296ull);
         // The name is free as bytes but clashes in letter case, so the clash refusal and its hint
         // apply.
         write_file(dir / "in/BIG.BIN.PART2", "x");
       },
       {"out.run", "in"}, 1,
       "in/BIG.BIN.PART2 and in/big.bin.part2 differ only in letter case; extracted, one would "
       "overwrite the other\nruvedi-pack: " + kAllowClashes},
      {"PartNameTooLong",  // 506 bytes: NAME.part2 would be 512
       [](const fs::path& dir) {
         // The name fits as it is (506 bytes); only its part names are too long.
         const fs::path big = dir / long_part_name();
         fs::create_directories(big.parent_path());
         write_file(big, "");
         // Sparse like the others, so no disk space is used.
         fs::resize_file(big, 4294967296ull);
       },
       {"out.run", "d"}, 1,
       "cannot store the parts of " + long_part_name() + ": its name is 512 bytes long; at most 511 fit\n" +
           "ruvedi-pack: --exclude './" + long_part_name() + "' leaves it out\n"},
      {"TempWithoutRun", input_folder, {"--temp", "out.run", "in"}, 2,
       "--temp needs --run: it makes a folder for the command to run in\n" + kTry},
      {"RunInAPlainArchive", input_folder, {"--dos", "--run", "./setup", "out.run", "in"}, 2,
       "--run needs a record, and --dos writes none\n" + kTry},
      {"EmptyCommand", input_folder, {"--run=", "out.run", "in"}, 2, "the command given to --run is empty\n" + kTry},
      {"CommandTooLong", input_folder, {"--run", std::string(2048, 'c'), "out.run", "in"}, 2,
       "the command given to --run is 2048 bytes long; at most 2047 fit\n" + kTry},
      {"RunWithoutCommand", input_folder, {"out.run", "in", "--run"}, 2, "option '--run' needs a value\n" + kTry},
      {"NameOf512Bytes",
       [](const fs::path& dir) {
         // Makes the two nested folders, each within the per-component limit.
         fs::create_directories(dir / fs::path(long_name()).parent_path());
         // Any content would do: the name alone is refused.
         write_file(dir / long_name(), "x");
       },
       {"out.run", "d"}, 1,
       "cannot store " + long_name() + ": its name is 512 bytes long; at most 511 fit\n" +
           "ruvedi-pack: --exclude './" + long_name() + "' leaves it out\n"},
      {"OutputIsAnInput", [](const fs::path& dir) { write_file(dir / "data.bin", "keep me"); },
       {"data.bin", "data.bin"}, 1, "the output data.bin is also an input (data.bin)\n"},
      {"OutputIsAFolder", input_folder, {"in", "in/a.txt"}, 1, "the OUTPUT in is a folder\n"},
      {"OutputIsAnInputEvenWithForce", [](const fs::path& dir) { write_file(dir / "data.bin", "keep me"); },
       {"--force", "data.bin", "data.bin"}, 1, "the output data.bin is also an input (data.bin)\n"},
      // The OUTPUT name forgotten: the first INPUT would be replaced.
      {"OutputNameLeftOut",
       [](const fs::path& dir) {
         // OUTPUT and INPUT were meant to be "README.md" and "docs". README.md is text, so it is
         // neither an archive nor empty.
         write_file(dir / "README.md", "# Read me\n");
         fs::create_directories(dir / "docs");
         // The snapshot check after the run confirms that README.md still holds its text.
         write_file(dir / "docs/usage.md", "usage\n");
       },
       {"README.md", "docs"}, 1,
       not_an_archive("README.md")},
      // A header id in the window whose header fails its CRC is no archive.
      {"OutputWithABrokenHeader",
       [input_folder](const fs::path& dir) {
         // Unlike the stub case, these bytes are the existing OUTPUT.
         input_folder(dir);
         // A header id found in the window whose CRC does not match makes the file count as not an
         // archive, not as an earlier archive to replace.
         std::vector<uint8_t> file(20000, 0);
         file[15000] = 0x60;
         file[15001] = 0xEA;
         file[15004] = 1;  // a 0-byte header with a CRC of 1
         write_file(dir / "out.run", file);
       },
       {"out.run", "in"}, 1,
       not_an_archive("out.run")},
      {"OutputIsAPipeEvenWithForce",
       [input_folder](const fs::path& dir) {
         // The OUTPUT name is taken by a pipe.
         input_folder(dir);
         // Even with --force a pipe is refused, because only a regular file can be replaced.
         ASSERT_EQ(mkfifo((dir / "out.run").c_str(), 0644), 0);
       },
       {"--force", "out.run", "in"}, 1, "the OUTPUT out.run exists and is not a regular file\n"},
      {"SameStoredName",
       [](const fs::path& dir) {
         // Two folders, each holding a file of the same name.
         fs::create_directories(dir / "a");
         fs::create_directories(dir / "b");
         write_file(dir / "a/x", "1");
         // Both files would be stored as "x", since a name starts at its INPUT's last component.
         write_file(dir / "b/x", "2");
       },
       {"out.run", "a/x", "b/x"}, 1, "two inputs would both be stored as x: a/x and b/x\n"},
      {"NamesDifferingInCase",
       [](const fs::path& dir) {
         // The folder for two names that differ only in letter case.
         fs::create_directories(dir / "in");
         write_file(dir / "in/READ.ME", "1");
         // READ.ME and Read.me differ only in letter case, and the refusal ends with the
         // --allow-case-clashes hint.
         write_file(dir / "in/Read.me", "2");
       },
       {"out.run", "in"}, 1,
       "in/READ.ME and in/Read.me differ only in letter case; extracted, one would overwrite "
       "the other\nruvedi-pack: " + kAllowClashes},
      {"Backslash",
       [](const fs::path& dir) {
         // The folder that holds the file with a backslash in its name.
         fs::create_directories(dir / "in");
         // The name holds a real backslash. In the suggested --exclude pattern it appears doubled.
         write_file(dir / "in/a\\b.txt", "1");
       },
       {"out.run", "in"}, 1,
       "cannot store in/a\\b.txt: its name holds a '\\', which the extractor takes for a folder "
       "separator\nruvedi-pack: --exclude './in/a\\\\b.txt' leaves it out\n"},
      {"Colon",
       [](const fs::path& dir) {
         // The folder that holds the file with a colon in its name.
         fs::create_directories(dir / "in");
         // A ':' is accepted in a Linux file name but refused for storing.
         write_file(dir / "in/c:d", "1");
       },
       {"out.run", "in"}, 1,
       "cannot store in/c:d: its name holds a ':', which the extractor takes for a drive\n"
       "ruvedi-pack: --exclude './in/c:d' leaves it out\n"},
      {"DanglingLink",
       [](const fs::path& dir) {
         // The folder that holds the dangling link.
         fs::create_directories(dir / "in");
         // The target does not exist. With -L the link must be followed and cannot be.
         fs::create_symlink("nowhere", dir / "in/link");
       },
       {"-L", "out.run", "in"}, 1,
       "in/link is a symbolic link to nothing\nruvedi-pack: --exclude './in/link' leaves it out\n"},
      // --dos follows links, as -L does.
      {"DanglingLinkInAPlainArchive",
       [](const fs::path& dir) {
         // The same dangling link, this time without -L.
         fs::create_directories(dir / "in");
         // Only --dos is given, and it follows links as -L does, so the link is refused.
         fs::create_symlink("nowhere", dir / "in/link");
       },
       {"--dos", "out.run", "in"}, 1,
       "in/link is a symbolic link to nothing\nruvedi-pack: --exclude './in/link' leaves it out\n"},
      {"LinkLoop",
       [](const fs::path& dir) {
         // The folder that holds the looping link.
         fs::create_directories(dir / "in/sub");
         // sub/up leads to "in", which holds it, so following links would walk forever.
         fs::create_symlink("..", dir / "in/sub/up");
       },
       {"--follow-links", "out.run", "in"}, 1,
       "symbolic link loop: in/sub/up leads back to a folder that holds it\n"
       "ruvedi-pack: --exclude './in/sub/up' leaves it out\n"},
      {"Fifo",
       [](const fs::path& dir) {
         // The folder that holds the pipe.
         fs::create_directories(dir / "in");
         // A named pipe among the inputs, which is neither a file, a folder nor a link.
         ASSERT_EQ(mkfifo((dir / "in/pipe").c_str(), 0644), 0);
       },
       {"out.run", "in"}, 1,
       "in/pipe is a FIFO; only regular files, folders and symbolic links can be packed\n"
       "ruvedi-pack: --exclude './in/pipe' leaves it out\n"},
      {"Socket",
       [](const fs::path& dir) {
         // The socket is placed in a subfolder so that -C can be shown to shape the suggested
         // pattern.
         fs::create_directories(dir / "in/sub");
         // A socket of the local (AF_UNIX) family, which needs a path in the file system.
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The apostrophe in the name shows the shell quoting ('\'') in the suggested --exclude.
         std::string path = (dir / "in/sub/it's.sock").string();
         // The path must fit sun_path with its NUL, so a long temporary folder would stop the test
         // here.
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         // bind creates the socket file at that path.
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         // The file stays after the descriptor is closed.
         close(fd);
       },
       {"out.run", "-C", "in", "sub"}, 1,
       "in/sub/it's.sock is a socket; only regular files, folders and symbolic links can be packed\n"
       "ruvedi-pack: --exclude './sub/it'\\''s.sock' leaves it out\n"},
      {"DeviceThroughALink",
       [](const fs::path& dir) {
         // The folder that holds the link to a device.
         fs::create_directories(dir / "in");
         // Followed with -L, the link leads to a character device. The message then leaves links
         // out of what can be packed.
         fs::create_symlink("/dev/zero", dir / "in/zeros");
       },
       {"-L", "out.run", "in"}, 1,
       "in/zeros is a character device; only regular files and folders can be packed\n"
       "ruvedi-pack: --exclude './in/zeros' leaves it out\n"},
      {"StubTooLong",
       [input_folder](const fs::path& dir) {
         // Builds the usual input folder, so the stub's size is the only problem.
         input_folder(dir);
         // 24001 bytes, one more than fits before offset 25000 with the archive still to come.
         write_file(dir / "big.stub", std::string(24001, 's'));
       },
       {"--stub", "big.stub", "out.run", "in"}, 1,
       "the stub big.stub is 24001 bytes long; the archive must begin before offset 25000, so at "
       "most 24000 bytes fit\n"},
      {"StubWithAFalseHeader", stub_with_false_header, {"--stub", "false.stub", "out.run", "in"}, 1,
       "the stub holds bytes at offset 15000 that the extractor would take for its archive; use "
       "another stub\n"},
      {"MissingStub", input_folder, {"--stub", "nosuch.stub", "out.run", "in"}, 1,
       "cannot read nosuch.stub: No such file or directory\n"},
      {"CommentWithNul",
       [input_folder](const fs::path& dir) {
         // Builds the usual input folder, so the comment is the only problem.
         input_folder(dir);
         // The length is given explicitly so that the string keeps its NUL and the 'b' after it.
         write_file(dir / "note", std::string("a\0b", 3));
       },
       {"--comment-file", "note", "out.run", "in"}, 1,
       "the comment holds a NUL byte, which would end it early\n"},
      {"MissingCommentFile", input_folder, {"--comment-file", "nosuch.txt", "out.run", "in"}, 1,
       "cannot read nosuch.txt: No such file or directory\n"},
      {"MissingOutputFolder", input_folder, {"no/such/out.run", "in"}, 1,
       "cannot create no/such/out.run: No such file or directory\n"},
  };
}

// Runs ClearMessageAndNothingLeftBehind once for each Refusal that refusals() returns.
class PackRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(PackRefusals, ClearMessageAndNothingLeftBehind) {
  // The refusal under test: its setup, its arguments and the expected outcome.
  const Refusal& r = GetParam();
  TempDir dir;
  // setup is null for the cases refused on their arguments alone.
  if (r.setup) r.setup(dir.path());
  // Both snapshots are taken after setup, so only what the run itself does is compared.
  std::set<std::string> before = names_in(dir.path());
  // The contents of the small files, so that changed bytes show and not only new or removed names.
  auto contents_before = small_files_in(dir.path());

  RunResult result = pack_in(dir.path(), r.args);
  EXPECT_EQ(result.exit_code, r.exit_code);
  // Standard error must hold the whole message and nothing more. The first prefix is added here,
  // later ones are in the message.
  EXPECT_EQ(result.err, "ruvedi-pack: " + r.message);
  // A refused run prints nothing on standard output.
  EXPECT_EQ(result.out, "");
  // Catches both a temporary or OUTPUT file left behind and an input removed.
  EXPECT_EQ(names_in(dir.path()), before) << "the run left or removed files";
  // Catches an existing file, such as README.md or out.run, that the run changed in place.
  EXPECT_TRUE(small_files_in(dir.path()) == contents_before) << "an existing file was changed";
}

// ValuesIn copies the list built by refusals() once, as the suite is set up.
INSTANTIATE_TEST_SUITE_P(Inputs, PackRefusals, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.label); });

// Packing again over an earlier result is the everyday case and stays silent,
// and so is an empty OUTPUT (mktemp makes one); --force replaces anything else.
TEST(PackCli, AnEarlierArchiveOrAnEmptyFileIsReplacedSilently) {
  struct Case {
    const char* label;
    // Empty when out.run is written from text instead of by a first packing run.
    std::vector<std::string> first;  // the run that makes what stands at out.run
    std::string text;                // or the text it holds
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"self-extracting file", {"-q", "out.run", "in"}, "", {"out.run", "in"}},
      {"bare archive", {"-q", "--archive-only", "out.run", "in"}, "", {"out.run", "in"}},
      {"sfx over bare archive", {"-q", "out.run", "in"}, "", {"--archive-only", "out.run", "in"}},
      {"empty file", {}, "", {"out.run", "in"}},
      {"text with --force", {}, "notes\n", {"--force", "out.run", "in"}},
      {"text with -f in a group", {}, "notes\n", {"-fm0", "out.run", "in"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so no case sees another's out.run.
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in/a.txt", "a\n");
    // With no first run, text is written to out.run. For "empty file" that is zero bytes.
    if (c.first.empty()) {
      write_file(dir / "out.run", c.text);
    } else {
      ASSERT_EQ(pack_in(dir.path(), c.first).exit_code, 0) << c.label;
      // Three entries (in, a.txt, b.txt) and four bytes make the second summary differ from the
      // first.
      write_file(dir / "in/b.txt", "b\n");  // so that the second run differs
    }
    RunResult result = pack_in(dir.path(), c.args);
    EXPECT_EQ(result.exit_code, 0) << c.label << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.label;
    // 2 entries and 2 bytes when out.run was text (in, in/a.txt); 3 entries and 4 bytes after a
    // first run added b.txt.
    std::string entries = c.first.empty() ? "2 entries, 2 bytes -> " : "3 entries, 4 bytes -> ";
    EXPECT_TRUE(result.out.starts_with(entries)) << c.label << ": " << result.out;
    // The size in the summary must match the file just written, not the one it replaced.
    EXPECT_TRUE(result.out.ends_with("; out.run is " + file_size_text(dir / "out.run") + " bytes\n"))
        << c.label << ": " << result.out;
  }
}

// Grouped short options mean what they mean one by one: the same output, the
// same bytes.
TEST(PackCli, ShortOptionsShareAnArgument) {
  TempDir dir;
  fs::create_directories(dir / "in");
  write_file(dir / "in/a.txt", std::string(300, 'a'));
  // A fixed time stamp makes two runs with the same meaning give byte-identical archives.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  struct Case {
    std::vector<std::string> grouped;
    std::vector<std::string> spelt_out;
  };
  const Case cases[] = {
      {{"-vm0"}, {"-v", "-m", "0"}},
      {{"-m0v"}, {"-m0", "-v"}},
      {{"-vm", "0"}, {"--verbose", "--method=0"}},
      {{"-m1q"}, {"-m", "1", "-q"}},
      {{"-qj4"}, {"-q", "--threads", "4"}},
      {{"-j2vm3"}, {"-j", "2", "-v", "-m", "3"}},
      {{"-vCin", "a.txt"}, {"-v", "-C", "in", "a.txt"}},
  };
  for (const Case& c : cases) {
    // Completes the arguments: "in" is added unless they already end with the -C case's INPUT
    // "a.txt", and then "out.run" goes before the last argument. For example, {"-vm", "0"} becomes
    // {"-vm", "0", "out.run", "in"}, and {"-vCin", "a.txt"} becomes {"-vCin", "out.run", "a.txt"}.
    auto pack_with = [&](std::vector<std::string> args) {
      if (args.back() != "a.txt") args.push_back("in");
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(args.size() - 1), "out.run");
      RunResult result = pack_in(dir.path(), args);
      // The bytes are read at once, before the next run replaces out.run.
      return std::make_pair(result, read_file(dir / "out.run"));
    };
    // The grouped spelling is run first.
    auto [grouped, grouped_bytes] = pack_with(c.grouped);
    // The spelled-out form then writes over the same out.run.
    auto [spelt_out, spelt_out_bytes] = pack_with(c.spelt_out);
    EXPECT_EQ(grouped.exit_code, 0) << c.grouped.front() << ": " << grouped.err;
    EXPECT_EQ(grouped.out, spelt_out.out) << c.grouped.front();
    EXPECT_EQ(grouped.err, spelt_out.err) << c.grouped.front();
    // Equal bytes show that each letter of the group took the same value as it does alone.
    EXPECT_TRUE(grouped_bytes == spelt_out_bytes) << c.grouped.front();
  }
  // Cleared so that later tests see no fixed time stamp.
  unsetenv("SOURCE_DATE_EPOCH");
}

// The password file's first line, without its line end, is the password:
// the same bytes come out as with --password.
TEST(PackCli, PasswordFileGivesTheSameArchiveAsThePassword) {
  TempDir dir;
  write_file(dir / "a.txt", "some text to garble\n");
  // The first line ends in CR LF, and both are dropped, so the password is "S3cret". The second
  // line is ignored.
  write_file(dir / "pw.txt", "S3cret\r\nsecond line\n");
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  RunResult from_file = pack_in(dir.path(), {"-q", "--password-file", "pw.txt", "out.run", "a.txt"});
  std::vector<uint8_t> packed_from_file = read_file(dir / "out.run");
  // This second run writes over the out.run that was just read.
  RunResult from_argument = pack_in(dir.path(), {"-q", "--password", "S3cret", "out.run", "a.txt"});
  // Cleared before the ASSERTs, which return early on failure and would otherwise leave the
  // variable set.
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(from_file.exit_code, 0) << from_file.err;
  ASSERT_EQ(from_argument.exit_code, 0) << from_argument.err;
  // The archive from the second run is read here and compared with the first.
  EXPECT_TRUE(packed_from_file == read_file(dir / "out.run"));
}

TEST(PackCli, ABadSourceDateEpochIsRefused) {
  TempDir dir;
  write_file(dir / "a.txt", "a");
  // Not a number, so it cannot be read as a count of seconds.
  setenv("SOURCE_DATE_EPOCH", "yesterday", 1);
  RunResult result = pack_in(dir.path(), {"out.run", "a.txt"});
  // Cleared before the checks, for the same reason as above.
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "ruvedi-pack: SOURCE_DATE_EPOCH must be a count of seconds, not 'yesterday'\n");
  // The refusal comes before OUTPUT is created.
  EXPECT_FALSE(fs::exists(dir / "out.run"));
}

// Root reads everything, so these run as nobody, in a folder nobody may write.
TEST(PackCli, UnreadableInputsAndAnUnwritableFolderAsNobody) {
  TempDir dir;
  fs::path open_folder = dir / "w";
  fs::create_directories(open_folder);
  fs::permissions(open_folder, fs::perms::all);  // 0777: nobody may write the output here
  write_file(open_folder / "secret.txt", "secret");
  // Only the owner, the test's user, may read it, so nobody cannot.
  fs::permissions(open_folder / "secret.txt", fs::perms(0600));
  fs::create_directories(open_folder / "closed");
  write_file(open_folder / "closed/inner.txt", "inner");
  // Nobody may neither list nor enter this folder.
  fs::permissions(open_folder / "closed", fs::perms(0700));
  write_file(open_folder / "ok.txt", "ok");
  // Readable by all, so the last case fails only on writing.
  fs::permissions(open_folder / "ok.txt", fs::perms(0644));

  struct Case {
    fs::path cwd;
    std::vector<std::string> args;
    std::string message;
  };
  // The third case reads a file nobody may read, but runs in dir, where the test expects nobody to
  // be refused creating out.run.
  const Case cases[] = {
      {open_folder, {"out.run", "ok.txt", "secret.txt"}, "cannot read secret.txt: Permission denied\n"},
      {open_folder, {"out.run", "closed"}, "cannot read the folder closed: Permission denied\n"},
      {dir.path(), {"out.run", "w/ok.txt"}, "cannot create out.run: Permission denied\n"},
  };
  for (const Case& c : cases) {
    // Taken before each case, so each case must leave the tree exactly as it was.
    std::set<std::string> before = names_in(dir.path());
    RunResult result = pack_in(c.cwd, c.args, /*as_nobody=*/true);
    EXPECT_EQ(result.exit_code, 1) << c.args.back();
    EXPECT_EQ(result.err, "ruvedi-pack: " + c.message);
    // c.args.back() names the failing case.
    EXPECT_EQ(names_in(dir.path()), before) << c.args.back();
  }
}

// A tree with several problems of each kind, walked as nobody: one run names
// every one (those of the walk in its order, then the clashes), and then each
// way out once; given those options, the next run packs.
TEST(PackCli, EveryProblemIsNamedInOneRun) {
  TempDir dir;
  fs::path open_folder = dir / "w";
  // The project tree holds one problem of each kind.
  fs::create_directories(open_folder / "proj/inc");
  fs::permissions(open_folder, fs::perms::all);  // nobody writes the output here
  // Mode 0600 keeps the file from the other user.
  auto unreadable = [](const fs::path& path) { fs::permissions(path, fs::perms(0600)); };
  // The "a_" to "z_" prefixes fix the order of the walk, and with it the order of the messages.
  write_file(open_folder / "proj/a_secret.txt", "s");
  unreadable(open_folder / "proj/a_secret.txt");
  fs::create_directories(open_folder / "proj/b_closed");
  write_file(open_folder / "proj/b_closed/inner.txt", "inner");
  fs::permissions(open_folder / "proj/b_closed", fs::perms(0700));
  // A pipe, one more kind that cannot be packed.
  ASSERT_EQ(mkfifo((open_folder / "proj/c_pipe").c_str(), 0644), 0);
  write_file(open_folder / "proj/d:colon", "d");
  // Two clashing pairs plus ok.h. Each file holds its own name.
  for (const char* name : {"xt_CONNMARK.h", "xt_connmark.h", "ipt_ECN.h", "ipt_ecn.h", "ok.h"})
    write_file(open_folder / "proj/inc" / name, name);
  write_file(open_folder / "proj/z_key.pem", "k");
  unreadable(open_folder / "proj/z_key.pem");
  std::set<std::string> before = names_in(dir.path());

  // Run as nobody, so the owner-only file and folder cannot be read.
  RunResult refused = pack_in(open_folder, {"out.run", "proj"}, /*as_nobody=*/true);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  // First the walk's problems in name order, then the clash pairs sorted by name (ipt before xt).
  // Then a single line gives every --exclude, with the plural "leave these out", and the
  // allow-clashes hint comes last.
  EXPECT_EQ(refused.err,
            "ruvedi-pack: cannot read proj/a_secret.txt: Permission denied\n"
            "ruvedi-pack: cannot read the folder proj/b_closed: Permission denied\n"
            "ruvedi-pack: proj/c_pipe is a FIFO; only regular files, folders and symbolic links can be packed\n"
            "ruvedi-pack: cannot store proj/d:colon: its name holds a ':', which the extractor takes for a drive\n"
            "ruvedi-pack: cannot read proj/z_key.pem: Permission denied\n"
            "ruvedi-pack: proj/inc/ipt_ECN.h and proj/inc/ipt_ecn.h differ only in letter case; extracted, "
            "one would overwrite the other\n"
            "ruvedi-pack: proj/inc/xt_CONNMARK.h and proj/inc/xt_connmark.h differ only in letter case; "
            "extracted, one would overwrite the other\n"
            "ruvedi-pack: --exclude './proj/a_secret.txt' --exclude './proj/b_closed' --exclude './proj/c_pipe' "
            "--exclude './proj/d:colon' --exclude './proj/z_key.pem' leave these out\n"
            "ruvedi-pack: " + kAllowClashes);
  // Even with many problems, nothing is left behind.
  EXPECT_EQ(names_in(dir.path()), before);

  // Exactly the suggested options, given back, let the run pack.
  RunResult packed = pack_in(open_folder,
                             {"-q", "--allow-case-clashes", "--exclude", "./proj/a_secret.txt", "--exclude",
                              "./proj/b_closed", "--exclude", "./proj/c_pipe", "--exclude", "./proj/d:colon",
                              "--exclude", "./proj/z_key.pem", "out.run", "proj"},
                             /*as_nobody=*/true);
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  EXPECT_TRUE(fs::exists(open_folder / "out.run"));
}

// Past 50 problems the rest are counted, and only the options of those
// listed are given: a list as long as the tree helps nobody.
TEST(PackCli, AtMostFiftyProblemsAreListed) {
  TempDir dir;
  fs::create_directories(dir / "in");
  std::string listed, options;
  // 53 pipes, p10 to p62. The names all have two digits, so name order is number order.
  for (int i = 10; i < 63; ++i) {
    const std::string name = "in/p" + std::to_string(i);
    ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0);
    // Only the first 50 (p10 to p59) are expected in the list and in the options. The remaining 63
    // - 60 = 3 are counted.
    if (i >= 60) continue;
    listed += "ruvedi-pack: " + name + " is a FIFO; only regular files, folders and symbolic links can be packed\n";
    options += (options.empty() ? "" : " ") + std::string("--exclude './") + name + "'";
  }
  RunResult result = pack_in(dir.path(), {"out.run", "in"});
  EXPECT_EQ(result.exit_code, 1);
  // The message lists the first 50, says "and 3 more", and gives the options only for those
  // listed.
  EXPECT_EQ(result.err, listed + "ruvedi-pack: and 3 more\nruvedi-pack: " + options + " leave these out\n");
  EXPECT_FALSE(fs::exists(dir / "out.run"));
}

// OUTPUT inside a folder being packed is left out of it, whether it exists
// yet or not (packing again), and so is its temporary file; only OUTPUT
// named as an INPUT is refused (see the refusals).
TEST(PackCli, TheOutputInsideAnInputFolderIsLeftOut) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  };
  // Each case gives the arguments and the names the run must store. OUTPUT is written inside an
  // INPUT folder, and in the second case it is also excluded by name.
  const Case cases[] = {
      {{"self.run", "."}, {"in", "in/a.txt"}},
      {{"--exclude", "self.run", "self.run", "."}, {"in", "in/a.txt"}},
      {{"in/self.run", "in"}, {"in", "in/a.txt"}},
      {{"-C", "in", "self.run", "."}, {"a.txt"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in/a.txt", "a\n");
    std::vector<std::string> args{"-v"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The argument before the last INPUT is OUTPUT.
    const std::string output = c.args[c.args.size() - 2];
    for (int round = 1; round <= 2; ++round) {  // the second finds the first's OUTPUT
      RunResult result = pack_in(dir.path(), args);
      ASSERT_EQ(result.exit_code, 0) << output << " " << round << ": " << result.err;
      // OUTPUT is missing from the names even when it exists already.
      EXPECT_EQ(packed_names(result.out), c.names) << output << " " << round;
    }
    // Runs the written OUTPUT itself with -t, which must exit 0.
    RunResult test = run({(dir / output).string(), "-t"});
    EXPECT_EQ(test.exit_code, 0) << output << ": " << test.out;
  }
}

// A signal while the packer writes removes the temporary output file.
TEST(PackCli, TerminatedWhilePackingLeavesNothing) {
  TempDir dir;
  std::string text;
  uint32_t seed = 1;
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta\n", "eps ", "zeta "};
  // About 24 MiB of words chosen by a linear congruential generator. The text is the same on every
  // run, yet not trivial, so packing lasts long enough to be caught.
  while (text.size() < (24u << 20)) {
    // The multiplier and increment advance the 32-bit seed modulo 2^32. The upper bits pick the
    // word.
    seed = seed * 1664525u + 1013904223u;
    text += kWords[(seed >> 16) % 6];
  }
  write_file(dir / "big.txt", text);
  std::set<std::string> before = names_in(dir.path());

  RunOptions options;
  options.cwd = dir.path();
  // The packer is started and runs alongside this loop.
  RunningProgram packer({pack_program().string(), "-m", "1", "out.run", "big.txt"}, options);
  // Wait until the temporary output exists, then stop the packer.
  bool temporary_seen = false;
  // Checks at most 20000 times, once per millisecond, for a name that starts with ".out.run.".
  for (int i = 0; i < 20000 && !temporary_seen; ++i) {
    for (const auto& item : fs::directory_iterator(dir.path())) {
      if (item.path().filename().string().starts_with(".out.run.")) temporary_seen = true;
    }
    if (!temporary_seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(temporary_seen);
  // SIGTERM is sent while the temporary file exists.
  packer.send_signal(SIGTERM);
  RunResult result = packer.finish();
  // 128 + SIGTERM, which is 143 on Linux, where SIGTERM is 15.
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  // Neither the temporary file nor out.run remains.
  EXPECT_EQ(names_in(dir.path()), before);
}

}  // namespace
}  // namespace ruvedi::test
