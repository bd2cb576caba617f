// The packer's command line (see pack_options.h): options in any order among
// the names, "--" to end them, long options with "=VALUE" or a separate value.
#include "pack/pack_options.h"

#include "pack/pack_error.h"

namespace ruvedi::pack {

namespace {

constexpr std::string_view kHelpText =
    "Usage: ruvedi-pack [options] OUTPUT INPUT...\n"
    "Packs files and folders into OUTPUT, a program that extracts them when run\n"
    "(it shows the comment and asks first; -y skips the question, -l lists,\n"
    "-t tests, -? shows its switches).\n"
    "\n"
    "Options:\n"
    "  -m, --method N        0 stores without compressing; 1 compresses hardest\n"
    "                        (the default); 2 is a balance; 3 is the fastest\n"
    "  -j, --threads N       compress with N threads (default: one per online CPU;\n"
    "                        0 means the same); the output is the same for every N\n"
    "      --text GLOB       mark entries whose stored name or base name matches\n"
    "                        GLOB as text (may be given more than once)\n"
    "      --comment TEXT    the archive comment, shown before extracting\n"
    "      --comment-file F  the archive comment, read from the file F\n"
    "      --password PW     garble every file with PW; extract with -gPW\n"
    "                        (garbling hides data from casual eyes only)\n"
    "      --stub FILE       use FILE (at most 24000 bytes) as the extracting program\n"
    "      --archive-only    write the bare archive, without the program\n"
    "      --allow-case-clashes\n"
    "                        pack names that differ only in letter case (one\n"
    "                        overwrites the other when they are extracted)\n"
    "  -q, --quiet           print nothing but errors\n"
    "  -v, --verbose         print one line per entry\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Each INPUT is stored under its own name, a folder with everything in it;\n"
    "an INPUT of \".\" stores the contents of the current folder. Symbolic links\n"
    "are followed. When SOURCE_DATE_EPOCH is set it is the archive's date, so the\n"
    "same inputs and options give the same bytes.\n";

[[noreturn]] void usage_error(const std::string& message) {
  throw PackError(message, kExitUsage);
}

int parse_method(std::string_view value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '3')
    usage_error("the method must be 0, 1, 2 or 3, not '" + std::string(value) + "'");
  return value[0] - '0';
}

// Beyond this many threads the parts in flight would only cost memory.
constexpr unsigned kMaxThreads = 256;

unsigned parse_threads(std::string_view value) {
  unsigned threads = 0;
  bool valid = !value.empty() && value.size() <= 3;
  for (char c : value) {
    if (c < '0' || c > '9') valid = false;
    threads = threads * 10 + static_cast<unsigned>(c - '0');
  }
  if (!valid || threads > kMaxThreads)
    usage_error("the number of threads must be 0 to " + std::to_string(kMaxThreads) + ", not '" +
                std::string(value) + "'");
  return threads;
}

// Options that take a value, under their long names.
bool takes_value(std::string_view name) {
  return name == "method" || name == "threads" || name == "text" || name == "comment" || name == "comment-file" ||
         name == "password" || name == "password-file" || name == "stub";
}

void apply_long(PackOptions& o, std::string_view name, const std::string& value) {
  if (name == "method") {
    o.method = parse_method(value);
  } else if (name == "threads") {
    o.threads = parse_threads(value);
  } else if (name == "text") {
    o.text_globs.push_back(value);
  } else if (name == "comment") {
    o.comment = value;
  } else if (name == "comment-file") {
    o.comment_file = value;
  } else if (name == "password") {
    if (value.empty()) usage_error("the password must not be empty");
    o.password = value;
  } else if (name == "password-file") {
    o.password_file = value;
  } else if (name == "stub") {
    o.stub_path = value;
  }
}

bool apply_flag(PackOptions& o, std::string_view name, bool& quiet, bool& verbose) {
  if (name == "archive-only") {
    o.archive_only = true;
  } else if (name == "allow-case-clashes") {
    o.allow_case_clashes = true;
  } else if (name == "quiet") {
    quiet = true;
  } else if (name == "verbose") {
    verbose = true;
  } else if (name == "help") {
    o.show_help = true;
  } else if (name == "version") {
    o.show_version = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string_view pack_help_text() { return kHelpText; }

PackOptions parse_pack_options(std::span<const std::string> args) {
  PackOptions o;
  std::vector<std::string> names;
  bool quiet = false, verbose = false, options_ended = false;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto next_value = [&](std::string_view option) -> const std::string& {
      if (i + 1 >= args.size()) usage_error("option '" + std::string(option) + "' needs a value");
      return args[++i];
    };

    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      names.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg.starts_with("--")) {
      std::string_view body = std::string_view(arg).substr(2);
      size_t equals = body.find('=');
      std::string_view name = body.substr(0, equals);
      if (takes_value(name)) {
        apply_long(o, name, equals == std::string_view::npos
                                ? next_value(arg)
                                : std::string(body.substr(equals + 1)));
      } else if (equals != std::string_view::npos) {
        usage_error("option '--" + std::string(name) + "' takes no value");
      } else if (!apply_flag(o, name, quiet, verbose)) {
        usage_error("unknown option '" + arg + "'");
      }
    } else if (arg[1] == 'm') {
      o.method = parse_method(arg.size() > 2 ? std::string_view(arg).substr(2)
                                             : std::string_view(next_value("-m")));
    } else if (arg[1] == 'j') {
      o.threads = parse_threads(arg.size() > 2 ? std::string_view(arg).substr(2)
                                               : std::string_view(next_value("-j")));
    } else if (arg == "-q") {
      quiet = true;
    } else if (arg == "-v") {
      verbose = true;
    } else if (arg == "-h") {
      o.show_help = true;
    } else {
      usage_error("unknown option '" + arg + "'");
    }
  }

  if (o.show_help || o.show_version) return o;
  if (quiet && verbose) usage_error("-q and -v exclude each other");
  if (o.comment && o.comment_file) usage_error("give either --comment or --comment-file, not both");
  if (!o.password.empty() && o.password_file)
    usage_error("give either --password or --password-file, not both");
  if (o.archive_only && o.stub_path) usage_error("--stub and --archive-only exclude each other");
  if (names.empty()) usage_error("missing OUTPUT and INPUT");
  if (names.size() == 1) usage_error("no INPUT to pack");
  o.output = names.front();
  o.inputs.assign(names.begin() + 1, names.end());
  o.verbosity = quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
  return o;
}

}  // namespace ruvedi::pack
