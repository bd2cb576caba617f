// The packer's command line (see pack_options.h): options in any order among
// the names, "--" to end them, long options with "=VALUE" or a separate value,
// short options alone or in groups.
#include "pack/pack_options.h"

#include "archive/extension_records.h"
#include "pack/pack_error.h"

namespace ruvedi::pack {

namespace {

// The text printed for --help; pack_help_text hands it out as a view, which stays valid because
// the literal lives for the whole run.
constexpr std::string_view kHelpText =
    "Usage: ruvedi-pack [options] OUTPUT INPUT...\n"
    "Packs files and folders into OUTPUT, a program that extracts them when run\n"
    "(it shows the comment and asks first; -y skips the question, -l lists,\n"
    "-t tests, -? shows its switches).\n"
    "\n"
    "Options:\n"
    "  -m, --method N        0 stores without compressing; 1 compresses hardest\n"
    "                        (the default); 2 is a balance; 3 is the fastest\n"
    "  -j, --threads N       compress with N threads (default: one per CPU this\n"
    "                        process may use, after its affinity and cgroup CPU\n"
    "                        quota; 0 means the same); the output is the same\n"
    "                        for every N\n"
    "      --exclude GLOB    leave out entries whose stored path, or the end of it\n"
    "                        from any folder on, matches GLOB ('*.o', 'build',\n"
    "                        'docs/*.tmp'); a folder left out is not read; a GLOB\n"
    "                        ending in '/' matches folders only, one beginning\n"
    "                        with './' the whole stored path; may be repeated\n"
    "  -C, --directory DIR   read the INPUTs that follow from the folder DIR\n"
    "  -L, --follow-links    store what symbolic links point to, not the links\n"
    "      --run CMD         after extracting, ask, then run the shell command CMD\n"
    "                        in the folder extracted into (arguments given after\n"
    "                        -- to the packed file are passed on to CMD)\n"
    "      --temp            with --run: extract into a new temporary folder, run\n"
    "                        CMD there, then remove the folder\n"
    "      --dos             a plain archive, with nothing a DOS header cannot\n"
    "                        hold: no Unix modes, exact times, links or command;\n"
    "                        links are followed, files of 4 GiB or more refused\n"
    "      --text GLOB       mark entries whose stored name or base name matches\n"
    "                        GLOB as text (may be given more than once)\n"
    "      --comment TEXT    the archive comment, shown before extracting\n"
    "      --comment-file F  the archive comment, read from the file F\n"
    "      --password PW     garble every file with PW; extract with -gPW\n"
    "                        (garbling hides data from casual eyes; it is not\n"
    "                        encryption)\n"
    "      --password-file F the password, from the first line of the file F\n"
    "      --target MACHINE  make OUTPUT for MACHINE: x86_64 (also called amd64)\n"
    "                        or aarch64 (arm64) Linux, or windows (64-bit\n"
    "                        Windows on x86-64, OUTPUT given .exe when it has\n"
    "                        no extension); default: the machine this packer\n"
    "                        runs on\n"
    "      --stub FILE       use FILE as the extracting program, whatever\n"
    "                        --target says (at most 24000 bytes, or more with a\n"
    "                        region for the archive's main header)\n"
    "      --archive-only    write the bare archive, without the program\n"
    "      --allow-case-clashes\n"
    "                        pack names that differ only in letter case (one\n"
    "                        overwrites the other when they are extracted)\n"
    "  -f, --force           replace OUTPUT even when it is not an earlier\n"
    "                        self-extracting file or archive\n"
    "  -q, --quiet           print nothing but errors\n"
    "  -v, --verbose         print one line per entry\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "Short options may share one argument: -vf, -m1q, -j4, -Csrc.\n"
    "\n"
    "Each INPUT is stored under its own name, a folder with everything in it;\n"
    "an INPUT of \".\" stores the contents of the current folder. The packed\n"
    "files keep their names, permission bits (rwx for owner, group and others),\n"
    "exact modification times, folder dates and symbolic links; files of 4 GiB\n"
    "and more are stored in parts of 4 GiB - 64 KiB, and joined again when\n"
    "extracted. Owners, groups, set-ID and sticky bits, hard links, access\n"
    "times and extended attributes are not kept. The dates in listings are\n"
    "local times in 2-second steps. When SOURCE_DATE_EPOCH is set it is the\n"
    "archive's date, so the same inputs and options give the same bytes. The\n"
    "manual pages ruvedi-pack(1) and ruvedi(1) say more.\n";

// Beyond this many threads the parts in flight would only cost memory.
constexpr unsigned kMaxThreads = 256;

// Every problem found while parsing ends here, with exit code 2. Because it never returns,
// parse_target needs no return after its last call.
[[noreturn]] void usage_error(const std::string& message) {
  throw PackError(message, kExitUsage);
}

// Only one character from '0' to '3' is accepted, so "01", "" and "4" are all refused; the result
// is the digit's value.
int parse_method(std::string_view value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '3')
    usage_error("the method must be 0, 1, 2 or 3, not '" + std::string(value) + "'");
  return value[0] - '0';
}

// At most three digits are taken, so the sum is at most 999 before the range check and cannot
// overflow. A non-digit still goes into the sum, but valid is already false, so the value is
// refused. For example, "256" gives 256, "257" and "" are refused, and "0" passes.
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

// A machine name as the built-in stubs are named, from it or Debian's name for it.
std::string parse_target(std::string_view value) {
  // The Debian name is turned into the stub's name, so "amd64" and "x86_64" give the same target.
  if (value == "x86_64" || value == "amd64") return "x86_64";
  if (value == "aarch64" || value == "arm64") return "aarch64";
  if (value == "windows") return "windows";
  usage_error("the target must be x86_64, aarch64 or windows, not '" + std::string(value) + "'");
}

// A program for Windows is started by its extension: OUTPUT without one
// (none in its last component, or only a leading dot) gets ".exe".
std::string windows_program_name(const std::string& output) {
  // When there is no '/', npos + 1 wraps round to 0. For "dir.v2/app", name_start is 7 and the dot
  // is at 3, so the name gets ".exe". For ".profile" the dot is at 0, which is not past 0, so it
  // gets ".exe" as well. "app.exe" is kept as it is.
  size_t name_start = output.find_last_of('/') + 1;  // 0 without a '/'
  size_t dot = output.rfind('.');
  bool has_extension = dot != std::string::npos && dot > name_start;
  return has_extension ? output : output + ".exe";
}

// The command of --run: it goes into a record, of at most 2047 bytes.
void check_command(const std::string& command) {
  // An empty command is refused here. The length is checked only in finish, once every argument
  // has been read.
  if (command.empty()) usage_error("the command given to --run is empty");
  if (command.size() > kMaxRecordCommand)
    usage_error("the command given to --run is " + std::to_string(command.size()) +
                " bytes long; at most " + std::to_string(kMaxRecordCommand) + " fit");
}

// path as seen from folder: folder/path, or path itself when it is absolute
// or no folder applies (an empty one is the starting folder).
std::string path_in_folder(const std::string& folder, const std::string& path) {
  // For example, folder "src" and path "a.c" give "src/a.c", as does folder "src/". With folder
  // "src", the path "/x/a.c" stays "/x/a.c".
  if (folder.empty() || path.empty() || path.front() == '/') return path;
  return folder.ends_with('/') ? folder + path : folder + "/" + path;
}

// The state of one parse: the options so far, the names, and the -C folder.
class Parser {
 public:
  // args_ is only a view, so the caller's strings must outlive the Parser. parse_pack_options
  // builds it and runs it within one expression.
  explicit Parser(std::span<const std::string> args) : args_(args) {}

  PackOptions run() {
    // i_ is a member so that next_value can step past a consumed value, and the loop then goes on
    // after it.
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& arg = args_[i_];
      // A lone "-" is too short to be an option, so it is taken as a name. After "--", every
      // argument is a name, a second "--" included.
      if (options_ended_ || arg.size() < 2 || arg[0] != '-') {
        add_name(arg);
      } else if (arg == "--") {
        options_ended_ = true;
      } else if (arg.starts_with("--")) {
        long_option(arg);
      } else {
        short_group(arg);
      }
    }
    return finish();
  }

 private:
  // The argument after the option, which becomes its value.
  const std::string& next_value(std::string_view option) {
    // The pre-increment moves i_ onto the value, and the loop's own ++i_ then skips it.
    if (i_ + 1 >= args_.size()) usage_error("option '" + std::string(option) + "' needs a value");
    return args_[++i_];
  }

  void add_name(const std::string& name) {
    names_.push_back(name);
    // Each name keeps the -C folder in force when it came, so a later -C does not change the names
    // before it.
    folders_.push_back(folder_);
    folder_followed_ = true;
  }

  void change_folder(const std::string& dir) {
    // A relative DIR counts from the folder of the -C before it.
    if (dir.empty()) usage_error("the folder given to -C is empty");
    // -C options nest: "-C a -C b" reads from "a/b", while "-C a -C /x" reads from "/x".
    folder_ = path_in_folder(folder_, dir);
    folder_followed_ = false;
  }

  void long_option(const std::string& arg) {
    // Everything after "--" up to the first '=' is the name. "--text=a=b" gives the name "text"
    // and the value "a=b".
    std::string_view body = std::string_view(arg).substr(2);
    size_t equals = body.find('=');
    std::string name(body.substr(0, equals));
    bool has_value = equals != std::string_view::npos;
    // The value is fetched only when an option asks for it, so a flag never swallows the next
    // argument.
    auto value = [&]() -> std::string {
      return has_value ? std::string(body.substr(equals + 1)) : next_value(arg);
    };

    if (name == "method") {
      o_.method = parse_method(value());
    } else if (name == "threads") {
      o_.threads = parse_threads(value());
    } else if (name == "directory") {
      change_folder(value());
    } else if (name == "exclude") {
      o_.exclude_globs.push_back(value());
    } else if (name == "text") {
      o_.text_globs.push_back(value());
    } else if (name == "comment") {
      o_.comment = value();
    } else if (name == "comment-file") {
      o_.comment_file = value();
    } else if (name == "password") {
      o_.password = value();
      // This catches both "--password=" and "--password ''". finish relies on an empty password
      // meaning that none was given.
      if (o_.password.empty()) usage_error("the password must not be empty");
    } else if (name == "password-file") {
      o_.password_file = value();
    } else if (name == "stub") {
      o_.stub_path = value();
    } else if (name == "target") {
      o_.target = parse_target(value());
    } else if (name == "run") {
      // The command is checked in finish, together with --temp and --dos, once every option is
      // known.
      o_.run_command = value();
    } else if (!set_flag(name)) {
      usage_error("unknown option '" + arg + "'");
    } else if (has_value) {
      usage_error("option '--" + name + "' takes no value");
    }
  }

  // quiet_ and verbose_ stay in the Parser and not in o_, because finish checks that they conflict
  // and then sets verbosity from them.
  bool set_flag(const std::string& name) {
    if (name == "archive-only") o_.archive_only = true;
    else if (name == "allow-case-clashes") o_.allow_case_clashes = true;
    else if (name == "force") o_.force = true;
    else if (name == "follow-links") o_.follow_links = true;
    else if (name == "dos") o_.dos = true;
    else if (name == "temp") o_.temporary_folder = true;
    else if (name == "quiet") quiet_ = true;
    else if (name == "verbose") verbose_ = true;
    else if (name == "help") o_.show_help = true;
    else if (name == "version") o_.show_version = true;
    else return false;
    return true;
  }

  // One argument of short options: "-q", "-qv", "-m1q", "-Csrc", "-j" "4".
  void short_group(const std::string& arg) {
    // Flags go on to the next letter. An option that takes a value ends the group once the value
    // reaches the end of the argument or comes from the next one.
    for (size_t at = 1; at < arg.size(); ++at) {
      char letter = arg[at];
      std::string option = std::string("-") + letter;
      std::string rest = arg.substr(at + 1);
      switch (letter) {
        case 'q': quiet_ = true; continue;
        case 'v': verbose_ = true; continue;
        case 'h': o_.show_help = true; continue;
        case 'f': o_.force = true; continue;
        case 'L': o_.follow_links = true; continue;
        case 'm':
        case 'j': {
          // A number attached to the letter ends at its last digit.
          size_t digits = 0;
          while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
          // When no digit follows the letter, as in "-mx", the whole rest is the value, and
          // parse_method or parse_threads refuses it.
          std::string value = rest.empty() ? next_value(option)
                              : digits > 0 ? rest.substr(0, digits)
                                           : rest;
          if (letter == 'm') o_.method = parse_method(value);
          else o_.threads = parse_threads(value);
          // The value used up the argument, or came from the next one, so no letters are left in
          // this group.
          if (rest.empty() || digits == 0) return;
          at += digits;
          continue;
        }
        // -C takes the whole rest of the argument, digits or not, so "-Csrc9" names the folder
        // "src9".
        case 'C':
          change_folder(rest.empty() ? next_value(option) : rest);
          return;
        default:
          // A lone "-x" is named by itself. Within a group, the letter and the whole argument are
          // both named.
          usage_error(arg.size() == 2 ? "unknown option '" + arg + "'"
                                      : "unknown option '" + option + "' in '" + arg + "'");
      }
    }
  }

  PackOptions finish() {
    // --help and --version skip every check below, even the one for missing names.
    if (o_.show_help || o_.show_version) return o_;
    if (quiet_ && verbose_) usage_error("-q and -v exclude each other");
    if (o_.comment && o_.comment_file) usage_error("give either --comment or --comment-file, not both");
    if (!o_.password.empty() && o_.password_file)
      usage_error("give either --password or --password-file, not both");
    if (o_.archive_only && o_.stub_path) usage_error("--stub and --archive-only exclude each other");
    if (o_.archive_only && !o_.target.empty())
      usage_error("--target and --archive-only exclude each other");
    if (o_.temporary_folder && !o_.run_command)
      usage_error("--temp needs --run: it makes a folder for the command to run in");
    if (o_.run_command) check_command(*o_.run_command);
    // These come before --dos turns follow_links on, so that setting never makes a conflict of its
    // own.
    if (o_.run_command && o_.dos) usage_error("--run needs a record, and --dos writes none");
    // A plain archive has nowhere to keep a link.
    if (o_.dos) o_.follow_links = true;
    if (names_.empty()) usage_error("missing OUTPUT and INPUT");
    if (names_.size() == 1) usage_error("no INPUT to pack");
    // -C with no INPUT after it is refused. A -C that only comes before OUTPUT counts here too,
    // since OUTPUT is a name.
    if (!folder_followed_) usage_error("no INPUT follows -C " + folder_);
    // OUTPUT is found from the starting folder, whatever -C came before it.
    o_.output = names_.front();
    // A stub given with --stub keeps OUTPUT's name as it is, whatever --target says.
    if (o_.target == "windows" && !o_.stub_path) o_.output = windows_program_name(o_.output);
    // Index 0 is OUTPUT. The folders_ entry that goes with it is never used.
    for (size_t n = 1; n < names_.size(); ++n)
      o_.inputs.push_back(path_in_folder(folders_[n], names_[n]));
    o_.verbosity = quiet_ ? Verbosity::kQuiet : verbose_ ? Verbosity::kVerbose : Verbosity::kNormal;
    return o_;
  }

  std::span<const std::string> args_;
  size_t i_ = 0;
  PackOptions o_;
  std::vector<std::string> names_;
  std::vector<std::string> folders_;  // the -C folder in force for each name
  std::string folder_;                // empty: the starting folder
  // This starts true so that a command line without -C passes the check in finish.
  bool folder_followed_ = true;       // a name came after the last -C
  bool quiet_ = false;
  bool verbose_ = false;
  bool options_ended_ = false;
};

}  // namespace

// The view points at a literal with static storage, so it never dangles.
std::string_view pack_help_text() { return kHelpText; }

// Each call parses with a fresh Parser, so nothing carries over from one call to the next.
PackOptions parse_pack_options(std::span<const std::string> args) { return Parser(args).run(); }

}  // namespace ruvedi::pack
