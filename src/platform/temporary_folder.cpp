// The private folder: made by mkdirat in its parent, open, so an existing name
// of any kind (a link too) fails, and then opened from there with O_NOFOLLOW;
// emptied and removed through descriptors only, each folder in it opened from
// the one it is in with O_NOFOLLOW.
//
// The removal reads a folder's listing in pieces while it removes names from
// it: a name that is still there is read all the same, as POSIX has it for
// names that are not removed meanwhile. Each level of folders costs one
// descriptor and 1 KiB of stack; a tree too deep for the descriptors the
// system grants is left where it stops, and the removal of the folder then
// fails.
#include "platform/temporary_folder.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/code_placement.h"
#include "platform/program.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

int made_in = -1;   // the parent folder, open
int made = -1;      // the folder made, open; -1: none
char made_name[32];

RUVEDI_AFTER_REGION [[gnu::noinline]] void empty_folder(int folder) {
  // Made the user's to change: a read-only folder of the archive (or of the
  // command) still gives up its names.
  sys::change_descriptor_mode(folder, 0700);
  alignas(8) char records[1024];
  for (long got; (got = sys::read_directory(folder, records, sizeof records)) > 0;) {
    for (long at = 0; at < got;) {
      const auto* record = reinterpret_cast<const sys::DirectoryRecord*>(records + at);
      at += record->record_length;
      const char* name = record->name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      if (sys::unlink_at(folder, name) == -EISDIR) {
        int inner = sys::open_at(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
        if (inner >= 0) {
          empty_folder(inner);
          sys::close(inner);
        }
        sys::remove_folder_at(folder, name);
      }
    }
  }
}

}  // namespace

RUVEDI_AFTER_REGION const char* temporary_parent() {
  const char* base = environment_value("TMPDIR");
  return base == nullptr || *base == 0 ? "/tmp" : base;
}

// The ones the kernel gives every process at its start (system_calls.h):
// unpredictable.
const uint8_t* random_bytes() { return sys::random_bytes(); }

RUVEDI_AFTER_REGION [[gnu::noinline]] int make_private_folder(const char* parent, const char* name) {
  if (made_in < 0) made_in = sys::open(parent, O_PATH | O_DIRECTORY, 0);
  int result = sys::make_directory_at(made_in, name, 0700);
  if (result != 0) return result;
  strcpy(made_name, name);
  made = sys::open_at(made_in, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  result = sys::change_folder(made);
  if (result != 0) return result;  // the exit removes the folder
  return sys::on_noexec_file_system(made);
}

RUVEDI_AFTER_REGION [[gnu::noinline]] bool remove_private_folder() {
  if (made_name[0] == 0) return true;
  if (made >= 0) empty_folder(made);
  int result = sys::remove_folder_at(made_in, made_name);
  made_name[0] = 0;
  return result == 0 || result == -ENOENT;
}

}  // namespace ruvedi::platform
