// The stub for Windows, end to end under wine: real self-extracting .exe
// files, run as a user runs them, whose output is compared byte for byte with
// what the Linux stub prints for the same archive and command line. The two
// differ where the systems do, and each difference is a case here:
//   - the program's own path: "Processing archive: Z:\..." (wine's drive Z:
//     holds the host's whole tree);
//   - text entries (odd file types) are written with CR LF;
//   - the DOS attributes archive, system, hidden and read-only are set;
//   - names that Windows would misread are refused as unsafe, and those it
//     cannot hold ('*', '?', ...) when the file is made;
//   - names that are not UTF-8 are read in the OEM code page;
//   - no reparse point below the destination is followed, whoever made it.
// The extracted files are checked as the host sees them (bytes, modification
// times) and as Windows does (attributes, through wine's attrib).
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/format.h"
#include "support/extract_fixture.h"
#include "support/linux_and_windows.h"

namespace ruvedi::test {
namespace {

FixtureEntry text_entry(const std::string& name, std::string_view data, uint8_t host_os = 0) {
  FixtureEntry entry = stored(name, data);
  entry.header.file_type = format::kTypeText;
  entry.header.host_os = host_os;
  return entry;
}

FixtureEntry directory_entry(const std::string& name) {
  FixtureEntry entry = stored(name, "");
  entry.header.file_type = format::kTypeDirectory;
  entry.header.file_mode = 0x10;
  return entry;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The attribute letters S, H and R that wine's attrib shows for each file of
// the folder, by name. (A is left out: wine keeps no archive bit, and shows A
// on every file.)
std::map<std::string, std::string> attributes_in(const fs::path& folder) {
  std::map<std::string, std::string> attributes;
  RunResult r = run({wine_program().string(), "attrib", wine_spelling(folder / "*")});
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = r.out.substr(at, end - at);
    size_t path = line.find("Z:");
    if (path == std::string::npos) continue;
    std::string letters;
    for (char c : line.substr(0, path))
      if (c != ' ' && c != 'A') letters += c;
    std::string name = line.substr(line.rfind('\\') + 1);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    attributes[name] = letters;
  }
  return attributes;
}

class WindowsStub : public LinuxAndWindowsStubs {
 protected:
  void write_programs(const std::vector<FixtureEntry>& entries, const std::string& comment = {}) {
    write_program_files(build_archive(main_header(comment), entries));
  }
};

// ---- The program file ----------------------------------------------------------

uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<size_t>(i));
  return value;
}

TEST(WindowsStubFile, IsAConsoleProgramForX8664ThatImportsKernel32Alone) {
  std::vector<uint8_t> file = read_file(stub_program(kWindows));
  ASSERT_EQ(file.at(0), 'M');
  ASSERT_EQ(file.at(1), 'Z');
  const size_t pe = little_endian(file, 0x3C, 4);
  ASSERT_EQ(little_endian(file, pe, 4), 0x00004550u);  // "PE\0\0"
  EXPECT_EQ(little_endian(file, pe + 4, 2), 0x8664u);  // x86-64
  const size_t sections = little_endian(file, pe + 6, 2);
  const size_t optional = pe + 24;
  const size_t optional_size = little_endian(file, pe + 20, 2);
  ASSERT_EQ(little_endian(file, optional, 2), 0x20Bu);  // PE32+
  EXPECT_EQ(little_endian(file, optional + 68, 2), 3u) << "subsystem: the console";
  const size_t directories = optional + 112;
  auto directory = [&](int index) { return little_endian(file, directories + 8 * static_cast<size_t>(index), 4); };
  EXPECT_EQ(directory(9), 0u) << "no thread-local storage, whose callbacks would run before the entry point";
  EXPECT_EQ(directory(13), 0u) << "no delayed imports";
  // File offsets of addresses, from the section table.
  auto offset_of = [&](uint32_t address) -> size_t {
    for (size_t s = 0; s < sections; ++s) {
      size_t header = optional + optional_size + 40 * s;
      uint32_t start = little_endian(file, header + 12, 4);
      uint32_t size = little_endian(file, header + 8, 4);
      if (address >= start && address < start + size) return address - start + little_endian(file, header + 20, 4);
    }
    throw std::runtime_error("address outside every section");
  };
  std::vector<std::string> libraries;
  std::set<std::string> functions;
  for (size_t at = offset_of(directory(1));; at += 20) {
    uint32_t name = little_endian(file, at + 12, 4);
    if (name == 0) break;
    libraries.push_back(reinterpret_cast<const char*>(file.data() + offset_of(name)));
    for (size_t thunk = offset_of(little_endian(file, at, 4));; thunk += 8) {
      uint32_t hint_name = little_endian(file, thunk, 4);
      if (hint_name == 0) break;
      functions.insert(reinterpret_cast<const char*>(file.data() + offset_of(hint_name) + 2));
    }
  }
  ASSERT_EQ(libraries.size(), 1u);
  EXPECT_EQ(strcasecmp(libraries[0].c_str(), "kernel32.dll"), 0) << libraries[0];
  // What restricts the loading of DLLs: SetDefaultDllDirectories is asked
  // for by name, since Windows 7 without its update lacks it.
  EXPECT_TRUE(functions.contains("SetDllDirectoryW"));
  EXPECT_TRUE(functions.contains("GetProcAddress"));
  EXPECT_FALSE(functions.contains("LoadLibraryW") || functions.contains("LoadLibraryA"));
  std::string text(file.begin(), file.end());
  EXPECT_NE(text.find("SetDefaultDllDirectories"), std::string::npos);
}

// ---- The same transcripts as the Linux stub ----------------------------------------

TEST_F(WindowsStub, PrintsWhatTheLinuxStubPrintsButItsOwnPath) {
  FixtureEntry packed = stored("DOCS\\DATA.BIN", std::string(5000, 'q') + "end");
  packed.compress = true;
  FixtureEntry older = stored("OLD.TXT", "older\n", dos_date_time(1990, 1, 1, 0, 0, 0));
  write_programs({text_entry("README.TXT", "line one\nline two\n"), packed, directory_entry("EMPTY"), older},
                 "Welcome.\n");
  const struct {
    std::vector<std::string> args;
    std::string answers;
    bool existing;  // OLD.TXT and DOCS\DATA.BIN stand in out\ before the run
  } cases[] = {
      {{"-l"}, "", false},
      {{"-v"}, "", false},
      {{"-t"}, "", false},
      {{"-t", "*.TXT"}, "", false},
      {{}, "y\n", false},  // no command: the question first
      {{}, "n\n", false},
      {{"-y", "out\\"}, "", false},
      {{"-e", "-y", "out\\"}, "", false},
      {{"-x", "out\\"}, "y\n", false},  // "Create this directory?"
      // The overwrite questions, answered from a pipe.
      {{"-x", "out\\"}, "n\ny\n", true},
      {{"-x", "out\\"}, "yes\nmaybe\nno\n", true},
      {{"-x", "out\\"}, "q\n", true},
      {{"-x", "out\\"}, "", true},  // the end of input is Quit
      {{"-x", "-n", "out\\"}, "", true},
      {{"-x", "-u", "-y", "out\\"}, "", true},
      {{"-x", "-f", "-y", "out\\"}, "", true},
      {{"-x", "-y", "-p", "out\\", "DOCS\\*.*"}, "", true},
      {{"-x", "-gsecret", "-y", "out\\"}, "", false},
      {{"-?"}, "", false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown + "answers \"" + c.answers + "\"");
    reset_work();
    for (ProgramKind kind : {kLinux, kWindows}) {
      if (!c.existing) continue;
      fs::create_directories(work(kind) / "out" / "DOCS");
      write_file(work(kind) / "out" / "OLD.TXT", "what was there\n");
      write_file(work(kind) / "out" / "DOCS" / "DATA.BIN", "what was there\n");
    }
    run_both(c.args, c.answers);
    // The same tree, with the same bytes; text entries with CR LF.
    std::set<std::string> tree = tree_of(work(kLinux));
    EXPECT_EQ(tree_of(work(kWindows)), tree);
    for (const std::string& name : tree) {
      if (name.ends_with("/")) continue;
      std::string expected = read_text(work(kLinux) / name);
      if (name.ends_with("README.TXT")) expected = with_crlf(expected);
      EXPECT_EQ(read_text(work(kWindows) / name), expected) << name;
      EXPECT_EQ(status_of(work(kWindows) / name).st_mtime, status_of(work(kLinux) / name).st_mtime) << name;
    }
  }
}

// ---- What Windows adds: text, attributes ------------------------------------------

TEST_F(WindowsStub, TextEntriesGetCrLfAndDosEntriesTheirAttributes) {
  const struct {
    FixtureEntry entry;
    std::string bytes;       // as extracted
    std::string attributes;  // as Windows shows them (S, H, R)
  } rows[] = {
      {stored("PLAIN.BIN", "a\nb\n"), "a\nb\n", ""},  // the fixture's entries carry attribute 0x20
      {text_entry("DOS.TXT", "a\nb\r\nc"), "a\r\nb\r\r\nc", ""},
      // A text entry from another system loses bit 7 as well.
      {text_entry("UNIX.TXT", "caf\xC3\xA9\n", 2), "caf\x43\x29\r\n", ""},
  };
  std::vector<FixtureEntry> entries;
  for (const auto& row : rows) entries.push_back(row.entry);
  const struct {
    uint16_t mode;
    const char* attributes;
  } attribute_rows[] = {{0x21, "R"}, {0x22, "H"}, {0x24, "S"}, {0x27, "SHR"}, {0x00, ""}, {0x01, "R"},
                        {0x30, ""}};
  for (const auto& row : attribute_rows) {
    FixtureEntry entry = stored("ATTR" + std::to_string(row.mode) + ".BIN", "x");
    entry.header.file_mode = row.mode;
    entries.push_back(entry);
  }
  // Another system's attribute word is no DOS attribute: what Windows gives a new file.
  FixtureEntry foreign = stored("FOREIGN.BIN", "x");
  foreign.header.host_os = 2;
  foreign.header.file_mode = 0x21;
  entries.push_back(foreign);
  write_programs(entries);
  RunResult r = run_in_work(kWindows, {"-y"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::map<std::string, std::string> attributes = attributes_in(work(kWindows));
  for (const auto& row : rows) {
    EXPECT_EQ(read_text(work(kWindows) / row.entry.header.name), row.bytes) << row.entry.header.name;
    EXPECT_EQ(attributes[row.entry.header.name], row.attributes) << row.entry.header.name;
  }
  for (const auto& row : attribute_rows) {
    std::string name = "ATTR" + std::to_string(row.mode) + ".BIN";
    EXPECT_EQ(attributes[name], row.attributes) << name;
    EXPECT_EQ(status_of(work(kWindows) / name).st_mtime, local_seconds(2001, 2, 3, 4, 5, 6)) << name;
  }
  EXPECT_EQ(attributes["FOREIGN.BIN"], "");
  // A read-only file is not overwritten, whoever runs the program.
  r = run_in_work(kWindows, {"-y", "ATTR1.BIN"});
  EXPECT_EQ(r.out, prelude() + "Can't open ATTR1.BIN\nSkipped ATTR1.BIN\n" + count_line(0) + errors_line(1));
}

// ---- Names Windows would misread ----------------------------------------------------

TEST_F(WindowsStub, NamesWindowsWouldMisreadAreUnsafe) {
  const std::vector<std::string> unsafe = {
      // Devices, with or without an extension or blanks, in any case, anywhere in the path.
      "CON", "con", "PRN", "AUX", "NUL", "nul.txt", "NUL .TXT", "CON  ", "CONIN$", "conout$.log", "COM0", "COM1",
      "com9.bin", "LPT1", "LPT9.TXT", "lpt0", "COM\xC2\xB9", "COM\xC2\xB2.txt", "LPT\xC2\xB3", "SUB\\NUL",
      "AUX\\FILE.TXT",
      // Trailing dots and blanks, which Windows drops.
      "A.", "A ", "A. .", "...", ". ", ".. \\X", "DIR.\\X", "DIR \\X",
      // Streams, drive-relative, UNC and rooted paths: refused on every system.
      "A:B", "A.TXT:STREAM", "C:X", "\\\\SERVER\\SHARE\\X", "\\X",
  };
  // Near misses are plain names.
  const std::vector<std::string> safe = {"CONSOLE", "COM10", "NUL1.TXT", "LPT", "X..Y", ".HIDDEN", "A.B.C", "COMA"};
  for (const std::string& name : unsafe) {
    SCOPED_TRACE(name);
    reset_work();
    write_programs({stored(name, "x"), stored("OK.TXT", "ok")});
    RunResult r = run_in_work(kWindows, {"-xiy"});
    std::string shown = name;
    for (size_t at = 0; (at = shown.find('/', at)) != std::string::npos;) shown[at] = '\\';
    EXPECT_EQ(r.out, prelude() + "Unsafe path, Skipped " + shown + "\n" + stored_entry_lines("OK.TXT", 2) +
                         count_line(1) + errors_line(1));
    EXPECT_EQ(tree_of(work(kWindows)), (std::set<std::string>{"OK.TXT"}));
  }
  for (const std::string& name : safe) {
    SCOPED_TRACE(name);
    reset_work();
    write_programs({stored(name, "x")});
    RunResult r = run_in_work(kWindows, {"-xiy"});
    EXPECT_EQ(r.out, prelude() + stored_entry_lines(name, 1) + count_line(1));
    EXPECT_EQ(tree_of(work(kWindows)), (std::set<std::string>{name}));
  }
}

TEST_F(WindowsStub, NamesWindowsCannotHoldAreRefusedWhenTheFileIsMade) {
  // Linux takes them as they are; Windows refuses to make them, as DOS did.
  for (std::string name : {"A*B", "A?B", "A|B", "A<B", "A>B", "A\"B"}) {
    SCOPED_TRACE(name);
    reset_work();
    write_programs({stored(name, "x")});
    RunResult r = run_in_work(kWindows, {"-xiy"});
    EXPECT_EQ(r.out, prelude() + "Can't open " + name + "\nSkipped " + name + "\n" + count_line(0) + errors_line(1));
    EXPECT_TRUE(fs::is_empty(work(kWindows)));
  }
}

TEST_F(WindowsStub, NamesThatAreNotUtf8AreReadInTheOemCodePage) {
  // 0x82 is an e with an acute accent in the OEM code pages of the US and
  // Western Europe (437, 850), and no UTF-8; the name shows with the
  // archive's bytes, as on Linux, and the file gets the letter (which wine
  // writes to the host in UTF-8). A UTF-8 name stays as it is.
  write_programs({stored("CAF\x82.TXT", "dos"), stored("caf\xC3\xA9 \xE2\x82\xAC.txt", "utf-8")});
  RunResult r = run_in_work(kWindows, {"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("CAF\x82.TXT", 3) +
                       stored_entry_lines("caf\xC3\xA9 \xE2\x82\xAC.txt", 5) + count_line(2));
  EXPECT_EQ(tree_of(work(kWindows)), (std::set<std::string>{"CAF\xC3\xA9.TXT", "caf\xC3\xA9 \xE2\x82\xAC.txt"}));
}

// The short name wine gives an entry of the folder, from its own listing.
std::string short_name_of(const fs::path& folder, const std::string& long_name) {
  RunResult r = run({wine_program().string(), "cmd", "/c", "dir", "/x", wine_spelling(folder)});
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = r.out.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.ends_with(" " + long_name)) continue;
    line.resize(line.size() - long_name.size() - 1);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line.substr(line.rfind(' ') + 1);
  }
  return {};
}

TEST_F(WindowsStub, ShortNamesOfExistingFilesAndFoldersAreUnsafe) {
  // A folder the archive never named, which may lead anywhere, and a file.
  fs::create_directories(work(kWindows) / "a long folder name");
  write_file(work(kWindows) / "a long file name.txt", "keep\n");
  const std::string folder = short_name_of(work(kWindows), "a long folder name");
  const std::string file = short_name_of(work(kWindows), "a long file name.txt");
  ASSERT_NE(folder.find('~'), std::string::npos) << folder;
  ASSERT_NE(file.find('~'), std::string::npos) << file;
  for (const std::string& name : {folder + "\\EVIL.DLL", file}) {
    SCOPED_TRACE(name);
    write_programs({stored(name, "x")});
    RunResult r = run_in_work(kWindows, {"-xiy"});
    EXPECT_EQ(r.out, prelude() + "Unsafe path, Skipped " + name + "\n" + count_line(0) + errors_line(1));
  }
  EXPECT_TRUE(fs::is_empty(work(kWindows) / "a long folder name"));
  EXPECT_EQ(read_text(work(kWindows) / "a long file name.txt"), "keep\n");
  // The long name, in any letter case, is the folder's own.
  write_programs({stored("A LONG FOLDER NAME\\GOOD.TXT", "x")});
  RunResult r = run_in_work(kWindows, {"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("A LONG FOLDER NAME\\GOOD.TXT", 1) + count_line(1));
  EXPECT_TRUE(fs::exists(work(kWindows) / "a long folder name" / "GOOD.TXT"));
}

// ---- Reparse points ----------------------------------------------------------------

TEST_F(WindowsStub, ReparsePointsBelowTheDestinationAreNotFollowed) {
  // A link below the destination (wine shows a host's symbolic link as a
  // reparse point) is no folder to the program, whoever made it: Windows
  // gives the program no cheap way to ask who. The destination typed on the
  // command line is the user's choice, and is followed wherever it leads.
  fs::create_directories(tmp_ / "elsewhere");
  fs::create_directory_symlink("../../elsewhere", work(kWindows) / "link");
  write_programs({directory_entry("LINK"), stored("LINK\\X.TXT", "x")});
  RunResult r = run_in_work(kWindows, {"-xiy"});
  EXPECT_EQ(r.out, prelude() + "Can't make directory LINK\nSkipped LINK\n" + "Can't make directory LINK\\X.TXT\n" +
                       "Can't open LINK\\X.TXT\nSkipped LINK\\X.TXT\n" + count_line(0) + errors_line(2));
  EXPECT_TRUE(fs::is_empty(tmp_ / "elsewhere"));

  write_programs({stored("X.TXT", "x")});
  r = run_in_work(kWindows, {"-xiy", "link\\"});
  EXPECT_EQ(r.out, prelude() + "Extracting " + padded("X.TXT") + " to link\\X.TXT\nUnstoring     " + byte_count(1) +
                       "OK   \n" + count_line(1));
  EXPECT_EQ(read_text(tmp_ / "elsewhere" / "X.TXT"), "x");
}

// ---- ruvedi-pack --target windows --------------------------------------------------

TEST_F(WindowsStub, APackedTreeComesBackWholeUnderWine) {
  fs::path input = tmp_ / "kit";
  fs::create_directories(input / "docs" / "empty");
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>("abcdefgh\n"[i % 9] + (i / 997) % 3);
  write_file(input / "setup.dat", data);
  write_file(input / "docs" / "readme.txt", "Read me.\nTwice.\n");
  write_file(input / "docs" / "caf\xC3\xA9 \xE2\x82\xAC.txt", "a name beyond ASCII\n");
  RunResult packed = run({pack_program().string(), "-q", "--target", "windows", (tmp_ / "win" / "kit").string(),
                          "-C", tmp_.path().string(), "kit"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  ASSERT_TRUE(fs::exists(tmp_ / "win" / "kit.exe")) << "OUTPUT gets .exe";
  fs::rename(tmp_ / "win" / "kit.exe", program(kWindows));
  RunResult r = run_in_work(kWindows, {"-y", "-i"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (const auto& item : fs::recursive_directory_iterator(input)) {
    fs::path extracted = work(kWindows) / "kit" / item.path().lexically_relative(input);
    SCOPED_TRACE(extracted);
    if (item.is_directory()) EXPECT_TRUE(fs::is_directory(extracted));
    else EXPECT_EQ(read_file(extracted), read_file(item.path()));
    // The exact time, in the 100 ns steps that Windows keeps; a folder's
    // given after its contents.
    const struct stat made = status_of(extracted), original = status_of(item.path());
    EXPECT_EQ(made.st_mtim.tv_sec, original.st_mtim.tv_sec);
    EXPECT_EQ(made.st_mtim.tv_nsec, original.st_mtim.tv_nsec / 100 * 100);
  }
}

}  // namespace
}  // namespace ruvedi::test
