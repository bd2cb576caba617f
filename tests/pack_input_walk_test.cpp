// What -C and --exclude do to the entries ruvedi-pack stores, seen as a user
// sees them: the names that "ruvedi-pack -v" prints. Excluded paths must not
// be read at all, so the fixtures hide traps (a link to nothing, a link loop)
// in them that would stop the run if the walk looked inside: the packer runs
// with -L, which follows links, so that they are traps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace ruvedi::test {
namespace {

RunResult pack_in(const fs::path& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), {pack_program().string(), "-v", "-m0", "-L"});
  RunOptions options;
  options.cwd = cwd;
  return run(args, options);
}

// app/
//   main.c  main.o  notes.tmp
//   build/  (x.o, and a link loop: read, it would stop the run)
//   docs/   guide.md  draft.tmp  cache/ (a link to nothing)
//   lib/build  (a file named like the folder)
void make_project(const fs::path& root) {
  fs::create_directories(root / "app/build");
  fs::create_directories(root / "app/docs/cache");
  fs::create_directories(root / "app/lib");
  for (const char* file : {"app/main.c", "app/main.o", "app/notes.tmp", "app/build/x.o",
                           "app/docs/guide.md", "app/docs/draft.tmp", "app/lib/build"})
    write_file(root / file, file);
  fs::create_symlink("..", root / "app/build/up");
  fs::create_symlink("nowhere", root / "app/docs/cache/gone");
}

TEST(PackExclude, PatternsMatchThePathOrAnyEndOfIt) {
  TempDir dir;
  make_project(dir.path());
  struct Case {
    std::vector<std::string> patterns;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // A folder name: the folder and all in it, and a file of that name.
      {{"build", "cache"}, {"app", "app/docs", "app/docs/draft.tmp", "app/docs/guide.md", "app/lib",
                            "app/main.c", "app/main.o", "app/notes.tmp"}},
      // With '/' at the end, folders only: lib/build stays.
      {{"build/", "cache/"}, {"app", "app/docs", "app/docs/draft.tmp", "app/docs/guide.md", "app/lib",
                              "app/lib/build", "app/main.c", "app/main.o", "app/notes.tmp"}},
      // Base-name globs, a path glob from a folder on, and a whole path.
      {{"*.o", "docs/*.tmp", "app/docs/cache", "app/build"},
       {"app", "app/docs", "app/docs/guide.md", "app/lib", "app/lib/build", "app/main.c",
        "app/notes.tmp"}},
      // A glob's '*' also matches '/': everything below docs.
      {{"docs/*", "build"}, {"app", "app/docs", "app/lib", "app/main.c", "app/main.o", "app/notes.tmp"}},
      // "./" anchors a pattern to the whole stored path: app/build goes,
      // app/lib/build stays; "./build" alone matches nothing here.
      {{"./app/build", "./build", "./app/docs/cache"},
       {"app", "app/docs", "app/docs/draft.tmp", "app/docs/guide.md", "app/lib", "app/lib/build", "app/main.c",
        "app/main.o", "app/notes.tmp"}},
      // The INPUT itself.
      {{"app"}, {}},
      {{"./app"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"out.run", "app"};
    for (const std::string& pattern : c.patterns) args.insert(args.begin(), {"--exclude", pattern});
    RunResult result = pack_in(dir.path(), args);
    ASSERT_EQ(result.exit_code, 0) << c.patterns.front() << ": " << result.err;
    EXPECT_EQ(packed_names(result.out), c.names) << c.patterns.front();
  }
}

TEST(PackExclude, TheTrapsStopTheRunWhenNotExcluded) {
  TempDir dir;
  make_project(dir.path());
  RunResult loop = pack_in(dir.path(), {"--exclude", "cache", "out.run", "app"});
  EXPECT_EQ(loop.exit_code, 1);
  EXPECT_EQ(loop.err,
            "ruvedi-pack: symbolic link loop: app/build/up leads back to a folder that holds it\n"
            "ruvedi-pack: --exclude './app/build/up' leaves it out\n");
  RunResult dangling = pack_in(dir.path(), {"--exclude=build", "out.run", "app"});
  EXPECT_EQ(dangling.exit_code, 1);
  EXPECT_EQ(dangling.err,
            "ruvedi-pack: app/docs/cache/gone is a symbolic link to nothing\n"
            "ruvedi-pack: --exclude './app/docs/cache/gone' leaves it out\n");
}

// -C applies to the INPUTs after it; names are stored as without it, and
// OUTPUT stays where the program started.
TEST(PackChangeFolder, InputsAfterItAreReadFromTheFolder) {
  TempDir dir;
  make_project(dir.path());
  write_file(dir / "top.txt", "top");
  fs::create_directories(dir / "elsewhere");
  struct Case {
    std::vector<std::string> args;  // after "out.run" or before it
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"out.run", "-C", "app", "--exclude", "cache", "docs", "main.c"},
       {"docs", "docs/draft.tmp", "docs/guide.md", "main.c"}},
      // Each -C counts from the one before; a name before any -C is read from the start.
      {{"out.run", "top.txt", "-C", "app", "-C", "docs", "guide.md", "-C../lib", "build"},
       {"build", "guide.md", "top.txt"}},
      // "." stores the folder's contents; -C before OUTPUT does not move it.
      {{"-C", "app/lib", "out.run", "."}, {"build"}},
      // An absolute INPUT is not moved.
      {{"out.run", "-C", "elsewhere", (dir / "top.txt").string()}, {"top.txt"}},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "out.run");
    RunResult result = pack_in(dir.path(), c.args);
    ASSERT_EQ(result.exit_code, 0) << c.args.back() << ": " << result.err;
    EXPECT_EQ(packed_names(result.out), c.names) << c.args.back();
    EXPECT_TRUE(fs::exists(dir / "out.run")) << c.args.back();
  }
  // Messages name the path as it was read.
  RunResult missing = pack_in(dir.path(), {"out.run", "-C", "app", "nosuch"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "ruvedi-pack: cannot read app/nosuch: No such file or directory\n");
}

}  // namespace
}  // namespace ruvedi::test
