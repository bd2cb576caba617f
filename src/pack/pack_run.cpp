// One run of the packer (see pack_run.h).
#include "pack/pack_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "archive/format.h"
#include "pack/entry_builder.h"
#include "pack/entry_pipeline.h"
#include "pack/input/file_bytes.h"
#include "pack/input/input_tree.h"
#include "pack/input/refusal_report.h"
#include "pack/output/archive_writer.h"
#include "pack/output/atomic_output.h"
#include "pack/output/output_guard.h"
#include "pack/output/progress.h"
#include "pack/output/sfx_layout.h"
#include "pack/pack_error.h"

namespace ruvedi::pack {

namespace {

// "out/app" gives "app", and a name without '/' is returned whole. The result is the name written
// into the main header.
std::string base_name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty name ends with the usage code 2. A trailing '/' or an existing folder ends with 1. If
// stat fails, for instance because OUTPUT does not exist yet, the check passes.
void check_output_path(const std::string& output) {
  if (output.empty()) throw PackError("the OUTPUT name is empty", kExitUsage);
  if (output.ends_with('/')) throw PackError("the OUTPUT " + output + " names a folder");
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw PackError("the OUTPUT " + output + " is a folder");
}

}  // namespace

std::string percent_text(uint64_t part, uint64_t whole) {
  // A total of zero would divide by zero, so a dash is shown instead. Otherwise 250 of 1000 gives
  // "25.0%", and the figure can go above 100%.
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

uint32_t archive_timestamp() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  // When the variable is unset or empty, the current time is used, so runs differ only by date.
  if (epoch == nullptr || *epoch == '\0') return dos_date_time(std::time(nullptr));
  errno = 0;
  char* end = nullptr;
  long long seconds = std::strtoll(epoch, &end, 10);
  // The whole string must be digits in base 10 and in range. "12x" fails on end, "-1" and "+5"
  // fail on the first character, and " 5" fails although strtoll would skip the space.
  if (*end != '\0' || errno != 0 || seconds < 0 || *epoch < '0' || *epoch > '9')
    throw PackError("SOURCE_DATE_EPOCH must be a count of seconds, not '" + std::string(epoch) +
                    "'");
  return dos_date_time(seconds);
}

std::string archive_comment(const PackOptions& options) {
  std::string comment;
  // A bad --comment text is the user's argument and exits with 2. A bad comment file exits with 1.
  int exit_code = kExitUsage;
  if (options.comment) {
    comment = *options.comment;
  } else if (options.comment_file) {
    exit_code = kExitFailure;
    std::vector<uint8_t> bytes = read_file_bytes(
        *options.comment_file, 1 << 20, "the comment file " + *options.comment_file + " is too long");
    comment.assign(bytes.begin(), bytes.end());
  }
  if (comment.find('\0') != std::string::npos)
    throw PackError("the comment holds a NUL byte, which would end it early", exit_code);
  // The newline is added before the length check, so "hi" becomes "hi\n" and counts as 3 bytes. An
  // empty comment stays empty.
  if (!comment.empty() && !comment.ends_with('\n')) comment += '\n';
  if (comment.size() > static_cast<size_t>(format::kMaxCommentLength))
    throw PackError("the comment is " + std::to_string(comment.size()) + " bytes long; at most " +
                        std::to_string(format::kMaxCommentLength) + " fit",
                    exit_code);
  return comment;
}

std::string summary_line(const PackSummary& summary, const std::string& output) {
  char text[160];
  std::snprintf(text, sizeof text,
                "%" PRIu64 " %s, %" PRIu64 " bytes -> %" PRIu64 " bytes (%s); ", summary.entries,
                summary.entries == 1 ? "entry" : "entries", summary.original_bytes,
                summary.packed_bytes, percent_text(summary.packed_bytes, summary.original_bytes).c_str());
  // The char array turns into a pointer, and adding the string builds the rest. For example: "1
  // entry, 1000 bytes -> 250 bytes (25.0%); out is 9000 bytes".
  return text + output + " is " + std::to_string(summary.output_bytes) + " bytes";
}

PackSummary pack_archive(const PackOptions& options, std::span<const uint8_t> stub) {
  // The checks of OUTPUT, the stub, the comment and the date all come before the inputs are
  // walked, so a mistake there fails before any reading of files.
  check_output_path(options.output);
  size_t archive_offset = 0;
  if (!options.archive_only) archive_offset = archive_offset_for(stub, options.stub_path.value_or("built in"));
  std::string comment = archive_comment(options);
  uint32_t timestamp = archive_timestamp();

  WalkOptions walk;
  walk.follow_links = options.follow_links;
  walk.large_files_in_parts = !options.dos;
  // Every problem with the inputs is found before anything is written, and
  // all of them are named at once.
  WalkResult walked = collect_inputs(options.inputs, options.output, options.exclude_globs, walk);
  std::vector<InputEntry> entries = std::move(walked.entries);
  std::vector<InputProblem> problems = std::move(walked.problems);
  NameClashes clashes = check_name_clashes(entries);
  // Two entries with the same name are always refused. A clash that differs only in letter case is
  // refused unless --allow-case-clashes is given.
  for (std::string& same : clashes.same_name) problems.push_back({std::move(same)});
  if (!options.allow_case_clashes) {
    for (std::string& clash : clashes.letter_case)
      problems.push_back({std::move(clash), InputProblem::WayOut::kAllowCaseClashes});
  }
  if (!problems.empty()) throw PackError(refusal_lines(problems));
  // Warnings appear only once nothing has been refused, and never with -q.
  if (options.allow_case_clashes && options.verbosity != Verbosity::kQuiet) {
    for (const std::string& clash : clashes.letter_case)
      std::fprintf(stderr, "ruvedi-pack: warning: %s\n", clash.c_str());
  }

  // An existing OUTPUT is looked at only after the inputs have passed, so a refused run leaves it
  // alone whatever -f says.
  check_existing_output(options.output, options.force);

  PackSummary summary;
  for (const InputEntry& entry : entries) {
    // A file of 4 GiB or more counts once for each of its parts, matching the entries that are
    // written.
    summary.entries += part_count(entry.size);
    summary.original_bytes += entry.size;
  }

  // The bar is drawn only when it is not quiet and standard error is a terminal.
  ProgressBar progress(summary.original_bytes,
                       options.verbosity != Verbosity::kQuiet && isatty(STDERR_FILENO));
  // A program for everyone the umask lets run it; a bare archive is data.
  AtomicOutput output(options.output, options.archive_only ? 0666 : 0777);
  ArchiveWriter writer([&output](std::span<const uint8_t> bytes) { output.write(bytes); });
  HeaderFields main_header = main_header_fields(base_name_of(options.output), timestamp, comment);
  if (options.run_command) add_command_record(main_header, *options.run_command, options.temporary_folder);
  // A bare archive gets its main header through the writer. Otherwise the header block goes out
  // after the stub, as one piece from sfx_head.
  if (options.archive_only)
    writer.write_main_header(main_header);
  else
    output.write(sfx_head(stub, encode_header_block(main_header)));

  EntryPipeline pipeline(options, writer, output, progress);
  summary.packed_bytes = pipeline.write_all(entries);
  // The bar is pushed to the total it was made with before the summary takes the count the
  // pipeline measured.
  progress.update(summary.original_bytes, "");
  summary.original_bytes = pipeline.original_bytes();
  summary.changed_files = pipeline.changed_files();
  // The end marker follows every entry.
  writer.write_end_marker();

  if (!options.archive_only) {
    // The archive is searched for as the extractor would search for it, and must be found at the
    // offset worked out from the stub. A mismatch throws before commit().
    std::optional<size_t> found = locate_archive_in(output.read_back(kLocatorReach));
    if (!found)
      throw PackError("the extractor would not find the archive in " + options.output);
    if (*found != archive_offset)
      throw PackError("the stub holds bytes at offset " + std::to_string(*found) +
                      " that the extractor would take for its archive; use another stub");
  }
  progress.clear();
  // The size is read only after commit, so it is that of the finished output.
  output.commit();
  summary.output_bytes = output.size();
  return summary;
}

}  // namespace ruvedi::pack
