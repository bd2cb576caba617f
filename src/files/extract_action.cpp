// The extract action: turns the current entry into a file (or, for a directory
// entry, a directory) below the destination.
//
// Output path = destination + name (x, or no command) or + short_name (e), in
// DOS spelling ('\' separators, destination empty or ending in '\' or ':').
// The archive-given part of it is outside input: a drive (any ':'), a leading
// '\' or '/', or a ".." component (between '\' or '/' separators) could reach
// outside the destination, so such an entry is refused before anything is made.
//
// The output file's life is mirrored in output_target so that every way out
// (a fatal error, Quit, a break) can close and delete a half-written file:
//   idle      path ""    file none   between entries
//   claimed   path set   file none   before the open (a directory entry stays here)
//   writing   path set   file open   until the close
//   finishing path set   file none   date-time and attributes
// path is set before the file is created and emptied only after its date-time
// and attributes are set.
#include <cstring>

#include "archive/format.h"
#include "archive/header_reader.h"
#include "console/console.h"
#include "console/print.h"
#include "control/options.h"
#include "files/actions.h"
#include "files/entry_data.h"
#include "files/output_target.h"
#include "files/selection.h"
#include "platform/files.h"

namespace ruvedi {

namespace {

constexpr int kPathCapacity = 512;  // up to 511 characters and the terminator

char output_path[kPathCapacity];
char directory_path[kPathCapacity];

// 1 when a file or a directory of this name exists.
int file_exists(const char* path) {
  uint16_t attributes;
  return platform::get_attributes(path, &attributes) ? 1 : 0;
}

// The date-time of an existing file; 0 when it cannot be opened for reading
// (a directory, for one), so that every dated entry counts as newer.
uint32_t get_file_date_time(const char* path) {
  int file = platform::open_file(path, platform::OpenMode::Read);
  if (file < 0) return 0;
  uint32_t date_time = platform::get_file_date_time(file);
  platform::close_file(file);
  return date_time;
}

// Opened for update so that the file is neither created nor emptied; a
// directory or a vanished file is left alone.
void set_file_date_time(const char* path, uint32_t date_time) {
  int file = platform::open_file(path, platform::OpenMode::Update);
  if (file < 0) return;
  platform::set_file_date_time(file, date_time);
  platform::close_file(file);
}

// Only archive, system, hidden and read-only can be given; a failure is ignored.
void set_file_attributes(const char* path, uint16_t attributes) {
  platform::set_attributes(path, attributes & format::kAttrSettableMask);
}

// Asks the overwrite question after its lead-in; 0 to go on, 1 to skip.
int ask_overwrite(const char* lead_in, const char* path) {
  print(lead_in, path);
  print("Overwrite? ");
  return ask_yes_no() ? 0 : 1;
}

}  // namespace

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

void make_directories(const char* path, uint8_t file_type) {
  // A drive, a leading ".\" or "..\" and a leading "\" are never made.
  const char* position = path + skip_path_anchor(path);
  int answer = run_options.assume_yes;
  for (;;) {
    const char* separator = next_path_separator(position, file_type);
    if (!separator) return;
    size_t length = static_cast<size_t>(separator - path);
    memcpy(directory_path, path, length);
    directory_path[length] = '\0';

    uint16_t attributes;
    if (platform::get_attributes(directory_path, &attributes)) {
      if (!(attributes & format::kAttrDirectory)) {
        print("Can't make directory %s\n", path);
        return;
      }
    } else {
      // One question per entry: after a Yes the rest of the path is made silently.
      if (!answer) {
        print("%s, Create this directory? ", path);
        answer = ask_yes_no();
        if (!answer) return;
      }
      if (!platform::make_directory(directory_path)) {
        print("Can't make directory %s\n", path);
        return;
      }
    }
    if (*separator == '\0') return;
    position = separator + 1;
  }
}

int check_overwrite(const char* path) {
  const RunOptions& o = run_options;
  if (!file_exists(path)) {
    if (o.freshen) {
      print("%-12s does not exist, ", path);
      return 1;
    }
    make_directories(path, entry_header.file_type);
    return 0;
  }
  // n decides before every other switch for an existing target.
  if (o.only_new) {
    print("%-12s exists, ", path);
    return 1;
  }
  // Date-times compare as unsigned numbers; equal ones are not newer.
  bool entry_is_newer = entry_header.timestamp > get_file_date_time(path);
  if (!o.skip_time_check && (o.freshen || o.update) && !entry_is_newer) {
    print("%-12s is same or newer, ", path);
    return 1;
  }
  if (o.assume_yes) return 0;
  if (!entry_is_newer) return ask_overwrite("%-12s is same or newer, ", path);
  return ask_overwrite("%-12s exists, ", path);
}

int extract_entry() {
  EntryHeader& entry = entry_header;
  if (check_garbled()) return 0;

  const char* stored = run_options.with_paths ? entry.name : entry.short_name;
  if (is_unsafe_name(stored)) {
    print("Unsafe path, ");
    report_skipped();
    ++error_count;
    return 0;
  }

  size_t destination_length = strlen(run_options.destination);
  size_t stored_length = strlen(stored);
  if (destination_length + stored_length >= kPathCapacity) {
    // Too long to name; refused like a file the system will not create.
    print("Can't open %s%s\n", run_options.destination, stored);
    report_skipped();
    ++error_count;
    return 0;
  }
  memcpy(output_path, run_options.destination, destination_length);
  memcpy(output_path + destination_length, stored, stored_length + 1);

  if (check_overwrite(output_path)) {
    report_skipped();
    return 0;
  }

  // Claimed before the file exists, so no moment leaves a file unaccounted for.
  strcpy(output_target.path, output_path);
  bool is_directory = entry.file_type == format::kTypeDirectory;
  if (!is_directory) {
    output_target.descriptor = platform::open_file(output_path, platform::OpenMode::Write);
    if (output_target.descriptor < 0) {
      output_target.path[0] = '\0';
      print("Can't open %s\n", output_path);
      report_skipped();
      ++error_count;
      return 0;
    }
  }

  if (strcmp(output_path, entry.name) == 0) {
    print("Extracting %s", entry.name);
  } else {
    print("Extracting %-12s to %s", entry.name, output_path);
  }
  if (entry.host_os != format::kHostMsDos && entry.file_type == format::kTypeBinary) {
    print(", Binary file from another OS!\n");
  } else {
    print("\n");
  }
  print(entry.method != format::kMethodStored ? "Uncompressing " : "Unstoring     ");

  decode_entry_data();

  if (!is_directory) {
    // A file system may report a failed write only at the close; the path
    // stays claimed and the exit removes the file.
    int file = output_target.descriptor;
    output_target.descriptor = -1;
    if (!platform::close_file(file)) fatal_error("Can't write file!  Disk full?");
  }
  set_file_date_time(output_target.path, entry.timestamp);
  if (entry.host_os == format::kHostMsDos) set_file_attributes(output_target.path, entry.file_mode);
  output_target.path[0] = '\0';
  return 1;
}

}  // namespace ruvedi
