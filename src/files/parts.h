// The parts of a file of 4 GiB and more. Such a file is stored as
// consecutive entries, each with an S record (docs/format.md): the first at
// offset 0 under the file's name, each later one directly after the one
// before and continuing it (its offset is the bytes before it, its whole size
// the same). The test and extract actions ask here what each entry is in
// that sequence; the file counts once, as one entry, when its last part is
// done, and a sequence cut short is one error.
//
// One file is in progress at a time: its state is a few numbers and its
// name, never its data (the extract action writes every part into one
// temporary file, platform/output_file.h, renamed once after the last part).
#pragma once
#include <cstdint>

#include "files/entry_outcome.h"

namespace ruvedi {

enum class PartStep : uint8_t {
  kWhole,     // an entry of its own (no S record, or the whole file in one part)
  kFirst,     // the first part: the file begins
  kNext,      // a part that continues the file in progress, but not its last
  kLast,      // the part that completes it
  kStray,     // a later part that continues nothing: refused, one error
  kPassOver,  // a later part of a file given up (its first part was refused, say): passed over
};

// What the current entry is among the parts. Called once for every entry
// tested or extracted, before its own lines: when a file in progress is not
// continued by this entry, it is given up first, after "Missing parts of
// NAME", which adds one error (2, as outcomes count) to errors. A first part
// gives its file up as well unless part_outcome later says its data is
// done, so a first part refused before its data (garbled, an answer No...)
// has its later parts passed over.
PartStep next_part_step(unsigned* errors);
// What became of a part's data (kDone, or kDamaged after "Data error!"), as
// the entry's outcome: a part before the last is not counted yet (kSkipped);
// damaged data gives the whole file up (kFailed: one error, not counted, the
// later parts passed over; the temporary file is removed). kWhole entries keep
// their outcome.
EntryOutcome part_outcome(PartStep step, EntryOutcome done);
// At the end of the run: a file still in progress is given up as above; 2 for
// its one error (the outcome's value), 0 otherwise.
EntryOutcome give_up_unfinished_file();

}  // namespace ruvedi
