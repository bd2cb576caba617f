// The parts of a file of 4 GiB and more: which entry continues which.
//
// A later part continues the file in progress when it is the very next header
// of the archive (its number one more), its offset is the bytes before it,
// its whole size is the file's, and it does not run past that size. Sizes and
// offsets are 64-bit here; each part's own size is a header's 32-bit one.
// Selection (selection.cpp) lets a later part through exactly when the first
// part of its file was selected.
#include "files/parts.h"

#include <cstring>

#include "archive/header_reader.h"
#include "console/print.h"
#include "console/printable.h"
#include "platform/output_file.h"

namespace ruvedi {

namespace {

enum class FileState : uint8_t { kNone, kGoing, kGivenUp };

FileState state;
uint32_t next_number;  // the header number a later part must have
uint64_t next_offset;  // and its offset: the bytes of the parts before it
uint64_t whole_size;
char first_name[512];  // the first part's stored name, for "Missing parts of"

EntryOutcome give_up(FileState after) {
  bool unfinished = state == FileState::kGoing;
  state = after;
  if (!unfinished) return EntryOutcome::kSkipped;
  print("Missing parts of %s\n", printable(first_name));
  platform::output_discard();
  return EntryOutcome::kFailed;
}

}  // namespace

PartStep next_part_step(unsigned* errors) {
  const EntryHeader& h = entry_header;
  const EntryRecords& r = entry_records;
  const bool is_part = r.is_part && !r.is_link;
  if (state != FileState::kNone && is_part && h.number == next_number && r.part_offset == next_offset &&
      r.whole_size == whole_size && whole_size - next_offset >= h.original_size) {
    ++next_number;
    next_offset += h.original_size;
    if (state == FileState::kGivenUp) return PartStep::kPassOver;
    return next_offset == whole_size ? PartStep::kLast : PartStep::kNext;
  }
  *errors += static_cast<unsigned>(give_up(FileState::kNone));
  if (!is_part) return PartStep::kWhole;
  if (r.part_offset != 0) return PartStep::kStray;
  if (h.original_size >= r.whole_size) return PartStep::kWhole;
  state = FileState::kGivenUp;
  next_number = h.number + 1;
  next_offset = h.original_size;
  whole_size = r.whole_size;
  strcpy(first_name, h.name);
  return PartStep::kFirst;
}

EntryOutcome part_outcome(PartStep step, EntryOutcome done) {
  if (step == PartStep::kWhole) return done;
  if (done != EntryOutcome::kDone) {
    platform::output_discard();
    state = FileState::kGivenUp;
    return EntryOutcome::kFailed;
  }
  if (step == PartStep::kLast) {
    state = FileState::kNone;
    return EntryOutcome::kDone;
  }
  state = FileState::kGoing;
  return EntryOutcome::kSkipped;
}

EntryOutcome give_up_unfinished_file() { return give_up(FileState::kNone); }

}  // namespace ruvedi
