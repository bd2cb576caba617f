// The links and folders left to the end of the run (see deferred.h), code
// that runs once a run, placed after the stub's archive region.
//
// Each is one 64-bit word: the position of its header block in the program
// file, with two marks in the top bits (no program file comes near 2^62
// bytes). Reading a header again from its position, rather than walking the
// archive once more, meets exactly the header the action accepted, and costs
// one seek and one read for each.
//
// A link is made where nothing stands, or in place of a link (replaced, never
// followed), or of the regular file the overwrite rules let it replace. What
// a later entry of the run put at its path, a folder above all, makes it
// "Can't make link": the later entry found nothing there, so the link is the
// one that cannot be.
#include "files/deferred.h"

#include "archive/archive_input.h"
#include "archive/header_reader.h"
#include "console/break_poll.h"
#include "console/print.h"
#include "console/printable.h"
#include "files/entry_data.h"
#include "platform/files.h"
#include "platform/folder_walk.h"
#include "platform/code_placement.h"
#include "platform/output_file.h"

namespace ruvedi {

namespace {

constexpr uint32_t kMaxDeferred = 65536;
constexpr uint64_t kLink = uint64_t{1} << 63;
constexpr uint64_t kFileMayGo = uint64_t{1} << 62;
constexpr uint64_t kPosition = kFileMayGo - 1;

// After every other variable, where it keeps no other data out of reach of
// the code (code_placement.h).
RUVEDI_AFTER_OTHER_DATA uint64_t deferred[kMaxDeferred];
uint32_t deferred_count;
char link_target[kMaxLinkTarget + 1];

void defer(uint64_t marks) { deferred[deferred_count++] = entry_header.position | marks; }

// Reads the entry's header again; its output path, or nullptr.
RUVEDI_AFTER_REGION const char* read_again(uint64_t entry, const ExtractSettings& settings) {
  poll_break();
  archive_seek(entry & kPosition);
  read_header(false);
  return build_output_path(settings, false);
}

RUVEDI_AFTER_REGION EntryOutcome make_link(uint64_t entry, const ExtractSettings& settings) {
  const char* path = read_again(entry, settings);
  const EntryTime time = entry_time();
  if (path == nullptr || !decode_link_target(settings, link_target) ||
      !platform::output_link(path, link_target, entry & kFileMayGo, time.seconds, time.nanoseconds)) {
    print("Can't make link %s\n", printable(path ? path : entry_header.name));
    return EntryOutcome::kFailed;
  }
  return EntryOutcome::kDone;
}

RUVEDI_AFTER_REGION void restore_folder(uint64_t entry, const ExtractSettings& settings) {
  const char* path = read_again(entry, settings);
  if (path == nullptr || !entry_records.has_attributes) return;
  unsigned mode = entry_records.mode;
  if (read_only_rule(entry_header) == platform::ReadOnly::kSet) mode &= ~0222u;
  platform::set_folder_attributes(path, mode, entry_records.seconds, entry_records.nanoseconds);
}

}  // namespace

bool deferred_room() { return deferred_count < kMaxDeferred; }

void defer_link(bool file_may_go) { defer(kLink | (file_may_go ? kFileMayGo : 0)); }

void defer_folder() {
  if (deferred_room()) defer(0);
}

RUVEDI_AFTER_REGION [[gnu::noinline]] void finish_deferred(const ExtractSettings& settings, void (*count)(EntryOutcome)) {
  if (platform::kMakesLinks) {
    platform::stop_following_links();
    for (uint32_t i = 0; i < deferred_count; ++i)
      if (deferred[i] & kLink) count(make_link(deferred[i], settings));
  }
  for (uint32_t i = deferred_count; i-- > 0;)
    if (!(deferred[i] & kLink)) restore_folder(deferred[i], settings);
}

}  // namespace ruvedi
