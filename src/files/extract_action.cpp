// The extract action: turns the current entry into a file (or, for a directory
// entry, a directory) below the destination.
//
// Output path = destination + name (x, or no command) or + short_name (e), in
// DOS spelling ('\' separators, destination empty or ending in '\' or ':').
// The archive-given part of it is outside input: a drive (any ':'), a leading
// '\' or '/', or a ".." component (between '\' or '/' separators) could reach
// outside the destination, and so could a name the system would misread (a
// device, a short name; platform/files.h), so such an entry is refused before
// anything is made.
//
// The bytes go to a temporary file beside the target (platform/output_file.h),
// written as they are decoded, which replaces the target once the entry's data
// is complete. Data that fails its CRC replaces nothing: where a file or link
// stood, the temporary file is removed and the old one stays; only where
// nothing stood is the damaged file kept. Every way out before that (a fatal
// error, Quit, a break) removes the temporary file, so the target is either
// the old file, exactly as it was, or the complete new one. What stands at the
// target path is looked at, never opened: a link is replaced, not written
// through; a folder, FIFO, socket or device is refused with "Can't open"; a
// read-only file is refused whoever runs the program; so is a name the system
// cannot hold (output_open checks it), before anything is decoded.
//
// Another user may change the target while its data is decoded. When the
// output is put in place, something that appeared where nothing stood, or a
// file swapped for another, goes through the overwrite rules as if it had
// stood there from the start, after the entry's data: its question, n, u and
// f, damaged data, and then the refusals of output_finish ("Can't open").
//
// A directory entry counts as extracted only when a folder stands at its path
// afterwards; otherwise it is skipped as one error. Every name and path is
// printed masked (printable.h).
//
// The extension records (docs/format.md) add: an A record's permission bits
// (less the umask, whatever stood there) and exact time for files, and for
// folders, whose bits and date are given at the end of the run (deferred.h);
// the overwrite rules then compare exact times. An L record's entry goes
// through everything a file does but the output: its target is checked like
// data, and the link made at the end of the run (deferred.h), where it is
// counted; a system that makes no links (platform/output_file.h) writes it as
// a file holding the target. The parts of a large file (parts.h) share one
// output, opened by the first part and put in place after the last.
#include <cstring>

#include "archive/dos_date_time.h"
#include "archive/format.h"
#include "archive/header_reader.h"
#include "console/console.h"
#include "console/printable.h"
#include "console/print.h"
#include "files/actions.h"
#include "files/deferred.h"
#include "files/entry_data.h"
#include "files/parts.h"
#include "files/selection.h"
#include "platform/files.h"
#include "platform/folder_walk.h"
#include "platform/output_file.h"

namespace ruvedi {

namespace {

constexpr int kPathCapacity = 512;  // up to 511 characters and the terminator

char output_path[kPathCapacity];
char directory_path[kPathCapacity];
platform::PathStatus target;  // what stood at output_path when last looked at

// Asks the overwrite question after its lead-in.
Decision ask_overwrite(const char* lead_in, const char* path) {
  print(lead_in, printable(path));
  print("Overwrite? ");
  return ask_yes_no() ? Decision::kGoOn : Decision::kSkip;
}

EntryOutcome refuse_output(const char* path) {
  print("Can't open %s\n", printable(path));
  report_skipped();
  return EntryOutcome::kFailed;
}

}  // namespace

platform::ReadOnly read_only_rule(const EntryHeader& entry) {
  if (entry.host_os != format::kHostMsDos) return platform::ReadOnly::kAsTheSystemGives;
  if (entry.file_mode & format::kAttrReadOnly) return platform::ReadOnly::kSet;
  return entry_records.has_attributes ? platform::ReadOnly::kAsTheSystemGives : platform::ReadOnly::kClear;
}

EntryTime entry_time() {
  const EntryRecords& r = entry_records;
  if (r.has_attributes) return {r.seconds, r.nanoseconds};
  return {dos_date_time_to_unix(entry_header.timestamp), 0};
}

int is_unsafe_name(const char* name) {
  if (*name == '\\' || *name == '/') return 1;
  const char* component = name;
  for (const char* p = name;; ++p) {
    char c = *p;
    if (c == ':') return 1;
    if (c == '\\' || c == '/' || c == '\0') {
      if (p - component == 2 && component[0] == '.' && component[1] == '.') return 1;
      if (c == '\0') return 0;
      component = p + 1;
    }
  }
}

const char* next_path_separator(const char* position, uint8_t file_type) {
  if (*position == '\0') return nullptr;
  const char* separator = strchr(position, '\\');
  if (separator) return separator;
  // A directory entry's own last component is a directory to make too.
  if (file_type == format::kTypeDirectory) return position + strlen(position);
  return nullptr;
}

bool make_directories(const char* path, uint8_t file_type, uint16_t assume_yes, unsigned last_mode) {
  // A drive, a leading ".\" or "..\" and a leading "\" are never made.
  const char* position = path + skip_path_anchor(path);
  int answer = assume_yes;
  for (;;) {
    const char* separator = next_path_separator(position, file_type);
    if (!separator) return true;
    size_t length = static_cast<size_t>(separator - path);
    memcpy(directory_path, path, length);
    directory_path[length] = '\0';

    platform::FolderCheck folder = platform::check_folder(directory_path);
    if (folder == platform::FolderCheck::kNotFolder) {
      print("Can't make directory %s\n", printable(path));
      return false;
    }
    if (folder == platform::FolderCheck::kMissing) {
      // One question per entry: after a Yes the rest of the path is made silently.
      if (!answer) {
        print("%s, Create this directory? ", printable(path));
        answer = ask_yes_no();
        if (!answer) return false;
      }
      if (!platform::make_directory(directory_path, *separator ? 0777u : last_mode)) {
        print("Can't make directory %s\n", printable(path));
        return false;
      }
    }
    if (*separator == '\0') return true;
    position = separator + 1;
  }
}

Decision check_overwrite(const char* path, const ExtractSettings& o) {
  // Looked at, not opened: a FIFO there would stop the run, and a link is
  // not followed.
  platform::query_path(path, &target);
  return apply_overwrite_rules(path, o);
}

Decision apply_overwrite_rules(const char* path, const ExtractSettings& o) {
  // Anything but a regular file has the time 0 (1970), whose DOS date-time is 0.
  if (target.kind == platform::EntryKind::kMissing || target.kind == platform::EntryKind::kFolderMissing) {
    if (o.freshen) {
      print("%-12s does not exist, ", printable(path));
      return Decision::kSkip;
    }
    return Decision::kGoOn;  // the caller makes the folders
  }
  // n decides before every other switch for an existing target.
  if (o.only_new) {
    print("%-12s exists, ", printable(path));
    return Decision::kSkip;
  }
  // Date-times compare as unsigned numbers, exact times (an A record) as
  // seconds, then nanoseconds; equal ones are not newer.
  const EntryRecords& r = entry_records;
  int64_t later = int64_t{entry_header.timestamp} - unix_to_dos_date_time(target.modification_time);
  if (r.has_attributes) {
    later = r.seconds - target.modification_time;
    // In the steps the system keeps: a file extracted before is not older.
    constexpr uint32_t step = platform::kTimeStepNanoseconds;
    if (later == 0) later = int64_t{r.nanoseconds / step * step} - target.modification_nanoseconds;
  }
  bool entry_is_newer = later > 0;
  if (!o.skip_time_check && (o.freshen || o.update) && !entry_is_newer) {
    print("%-12s is same or newer, ", printable(path));
    return Decision::kSkip;
  }
  if (o.assume_yes) return Decision::kGoOn;
  if (!entry_is_newer) return ask_overwrite("%-12s is same or newer, ", path);
  return ask_overwrite("%-12s exists, ", path);
}

const char* build_output_path(const ExtractSettings& settings, bool report) {
  const char* stored = settings.with_paths ? entry_header.name : entry_header.short_name;
  size_t destination_length = strlen(settings.destination);
  size_t stored_length = strlen(stored);
  bool unsafe = is_unsafe_name(stored) || platform::is_misread_name(settings.destination, stored);
  if (unsafe || destination_length + stored_length >= kPathCapacity) {
    if (!report) return nullptr;
    if (unsafe) {
      print("Unsafe path, ");
    } else {
      // Too long to name; refused like a file the system will not create.
      print("Can't open %s%s\n", printable(settings.destination), printable(stored));
    }
    report_skipped();
    return nullptr;
  }
  memcpy(output_path, settings.destination, destination_length);
  memcpy(output_path + destination_length, stored, stored_length + 1);
  platform::follow_links_within(destination_length);
  return output_path;
}

namespace {

EntryOutcome refuse_link() {
  print("Can't make link %s\n", printable(output_path));
  report_skipped();
  return EntryOutcome::kFailed;
}

// The extraction of one entry, or of one part of a file in parts: a later
// part goes on with the output its first part opened.
EntryOutcome extract_part(const ExtractSettings& settings, PartStep step) {
  EntryHeader& entry = entry_header;
  const EntryRecords& records = entry_records;
  if (step >= PartStep::kStray) return EntryOutcome::kSkipped;
  bool is_directory = entry.file_type == format::kTypeDirectory;
  // Never a folder's: the record is malformed there. Where the system makes
  // no links, the entry is a file holding the target.
  bool is_link = platform::kMakesLinks && records.is_link;
  if (step <= PartStep::kFirst) {
    if (check_garbled(settings) == Decision::kSkip) return EntryOutcome::kSkipped;
    if (build_output_path(settings, true) == nullptr) return EntryOutcome::kFailed;

    if (check_overwrite(output_path, settings) == Decision::kSkip) {
      report_skipped();
      return EntryOutcome::kSkipped;
    }

    // A file's folders are made when one is missing (in a folder known to
    // exist there is none to make). A directory entry's own folder is made, or
    // looked at, whatever the overwrite rules let stand there, and the entry
    // counts only when a folder stands at its path: otherwise it is one error
    // ("Can't make directory" printed, or the question answered No). A folder
    // with its own permission bits is made with them and the owner's full
    // access, which it keeps until the end of the run (deferred.h).
    bool folders_made = true;
    if (is_directory || target.kind == platform::EntryKind::kFolderMissing) {
      unsigned folder_mode = records.has_attributes ? records.mode | 0700u : 0777u;
      folders_made = make_directories(output_path, entry.file_type, settings.assume_yes, folder_mode);
    }
    if (!folders_made && is_directory) {
      report_skipped();
      return EntryOutcome::kFailed;
    }
    if (is_link) {
      // A link is made at the end of the run, where a file could be put now;
      // its target is checked here like a file's data.
      if (!folders_made || platform::output_refused(target) || entry.original_size == 0 ||
          entry.original_size > kMaxLinkTarget || !deferred_room())
        return refuse_link();
    } else if (!is_directory) {
      // Text and binary files are written alike where the host's text files
      // end their lines as the archive's do; a system with DOS's conventions
      // writes odd file types as text. A directory entry opens nothing.
      platform::output_dos_conventions(entry.file_type & 1, entry.host_os == format::kHostMsDos
                                                                ? entry.file_mode & format::kAttrSettableMask
                                                                : platform::kSystemAttributes);
      if (!platform::output_open(output_path, target, read_only_rule(entry),
                                 records.has_attributes ? records.mode : platform::kNoRecordMode))
        return refuse_output(output_path);
    }
  }

  if (strcmp(output_path, entry.name) == 0) {
    print("Extracting %s", printable(entry.name));
  } else {
    print("Extracting %-12s to %s", printable(entry.name), printable(output_path));
  }
  if (entry.host_os != format::kHostMsDos && entry.file_type == format::kTypeBinary) {
    print(", Binary file from another OS!\n");
  } else {
    print("\n");
  }
  print(entry.method != format::kMethodStored ? "Uncompressing " : "Unstoring     ");

  EntryOutcome done = decode_entry_data(settings);
  if (is_directory) {
    if (records.has_attributes) defer_folder();
    return done;
  }
  if (is_link) {
    // Counted when it is made; damaged, it is never made.
    if (done != EntryOutcome::kDone) return EntryOutcome::kFailed;
    defer_link(target.kind == platform::EntryKind::kFile);
    return EntryOutcome::kSkipped;
  }
  if (step != PartStep::kWhole) {
    EntryOutcome part = part_outcome(step, done);
    if (step != PartStep::kLast || part != EntryOutcome::kDone) return part;
  }
  const EntryTime time = entry_time();
  for (;;) {
    if (done != EntryOutcome::kDone &&
        (target.kind == platform::EntryKind::kFile || target.kind == platform::EntryKind::kLink)) {
      // Damaged data never replaces a file: the old one stays as it was.
      platform::output_discard();
      return done;
    }
    switch (platform::output_finish(time.seconds, target, time.nanoseconds)) {
      case platform::OutputEnd::kReplaced:
        return done;
      case platform::OutputEnd::kWriteFailed:
        // A file system that reports a failed write only when the file is
        // closed (over a network, say); the exit removes the temporary file.
        fatal_error("Can't write file!  Disk full?");
      case platform::OutputEnd::kNotReplaced:
        // What stands there is refused, or the system refused to put the
        // file in place (a folder where the files of others may not be
        // replaced): the old file stays; not counted, one error more.
        print("Can't open %s\n", printable(output_path));
        return failed_after(done);
      case platform::OutputEnd::kChanged:
        break;
    }
    // Another target stands there now: the rules as if it had always been
    // there. Passed over, the entry is not counted, as one skipped before
    // its data; its data is already read, so only the message is left.
    if (apply_overwrite_rules(output_path, settings) == Decision::kSkip) {
      platform::output_discard();
      print("Skipped %s\n", printable(entry.name));
      return EntryOutcome::kSkipped;
    }
  }
}

}  // namespace

EntryOutcome extract_entry(const ExtractSettings& settings) {
  unsigned errors = 0;
  PartStep step = begin_entry(&errors);
  return with_errors(extract_part(settings, step), errors);
}

}  // namespace ruvedi
