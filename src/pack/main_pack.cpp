// ruvedi-pack: packs files and folders into a self-extracting program.
// The extracting programs (the stubs), one for each machine, are built into
// this one (embedded_stubs.h); --target picks one, and --stub takes another
// from a file. Errors go to standard error as
// "ruvedi-pack: MESSAGE", with exit code 2 for usage errors and 1 otherwise;
// a run that wrote OUTPUT but saw a file change while it was read ends with 1 too.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "archive/format.h"
#include "pack/input/file_bytes.h"
#include "pack/output/atomic_output.h"
#include "pack/output/embedded_stubs.h"
#include "pack/pack_error.h"
#include "pack/pack_options.h"
#include "pack/pack_run.h"

namespace {

using namespace ruvedi::pack;

int run(const std::vector<std::string>& args) {
  PackOptions options = parse_pack_options(args);
  if (options.show_help) {
    std::fputs(pack_help_text().data(), stdout);
    return 0;
  }
  if (options.show_version) {
    std::printf("ruvedi-pack %.*s\n", static_cast<int>(kPackVersion.size()), kPackVersion.data());
    return 0;
  }

  std::vector<uint8_t> stub;
  if (options.stub_path) {
    // Read a little past the limit, so that check_stub_size() can name the size.
    std::string name = *options.stub_path;
    stub = read_file_bytes(name, 1u << 24, "the stub " + name + " is far too long");
  } else {
    std::string_view machine = options.target.empty() ? kOwnMachine : std::string_view(options.target);
    for (const EmbeddedStub& built_in : embedded_stubs())
      if (built_in.machine == machine) stub.assign(built_in.bytes.begin(), built_in.bytes.end());
  }

  if (options.password_file) {
    // The first line, without its line end; a password on the command line
    // would be visible to every user of the machine while packing runs.
    const std::string& name = *options.password_file;
    std::vector<uint8_t> bytes = read_file_bytes(name, 4096, "the password file " + name + " is too long");
    std::string line(bytes.begin(), bytes.end());
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r')) line.pop_back();
    if (line.empty()) throw PackError("the password file " + name + " holds no password");
    options.password = line;
  }

  remove_temporary_on_signals();
  PackSummary summary = pack_archive(options, stub);
  if (options.verbosity != Verbosity::kQuiet)
    std::printf("%s\n", summary_line(summary, options.output).c_str());
  // OUTPUT is written, but a file in it is not what it was when the run began.
  return summary.changed_files == 0 ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return run(args);
  } catch (const PackError& error) {
    for (const std::string& line : error.lines()) std::fprintf(stderr, "ruvedi-pack: %s\n", line.c_str());
    if (error.exit_code() == kExitUsage)
      std::fputs("Try 'ruvedi-pack --help' for more information.\n", stderr);
    return error.exit_code();
  } catch (const std::bad_alloc&) {
    std::fputs("ruvedi-pack: out of memory\n", stderr);
    return kExitFailure;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ruvedi-pack: %s\n", error.what());
    return kExitFailure;
  }
}
