// The setting of the end-to-end extraction tests: a temporary folder with a
// program file (PROG.EXE) and an empty working folder to extract into, entries
// to build its archive from, and a look at what the run left behind.
#pragma once
#include <sys/types.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/extraction_text.h"
#include "support/test_support.h"

namespace ruvedi::test {

constexpr uid_t kNobody = 65534;

// Entries are dated 2001-02-03 04:05:06 unless a test says otherwise.
constexpr uint32_t kEntryStamp = dos_date_time(2001, 2, 3, 4, 5, 6);

// A stored (not compressed) MS-DOS binary entry.
FixtureEntry stored(const std::string& name, std::string_view data, uint32_t stamp = kEntryStamp);

// Every file, folder and link below root, as relative paths with '/',
// folders ending in '/' and symbolic links in '@' (links are not followed).
std::set<std::string> tree_of(const fs::path& root);

void give_to_nobody(const fs::path& path);

class ExtractFixture : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(work_); }

  void write_program(const std::vector<FixtureEntry>& entries) {
    write_file(program_, program_file_with(build_archive(main_header(), entries)));
  }
  // Empties the working folder between the cases of a table.
  void reset_work() {
    fs::remove_all(work_);
    fs::create_directory(work_);
  }
  // The working folder and the folders above it up to the temporary folder
  // belong to nobody, so that a run as nobody could write anywhere there.
  void hand_work_to_nobody() {
    for (fs::path p = work_; p != tmp_.path(); p = p.parent_path()) give_to_nobody(p);
  }
  // The program run in the working folder, with answers typed on its input.
  RunResult extract(const std::vector<std::string>& args, const std::string& answers = {},
                    bool as_nobody = false) {
    RunOptions options;
    options.cwd = work_;
    options.stdin_text = answers;
    options.as_nobody = as_nobody;
    return run_host(program_, args, options);
  }
  std::string prelude() const { return run_preamble(program_); }

  TempDir tmp_;
  fs::path program_ = tmp_ / "PROG.EXE";
  fs::path work_ = tmp_ / "work";
};

}  // namespace ruvedi::test
