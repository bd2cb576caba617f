// What the actions tell the driver about each entry, as named outcomes: what
// became of it, which the driver counts, and whether a check lets it go on.
#pragma once
#include <cstdint>

namespace ruvedi {

// What became of an entry. The value says how the driver counts it: bit 0 is
// one in "file(s)", the value halved the number of errors.
enum class EntryOutcome : uint8_t {
  kSkipped = 0,           // passed over by a rule or an answer: not counted, no error
  kDone = 1,              // tested or extracted: counted in "file(s)"
  kFailed = 2,            // refused or not done: not counted, one error
  kDamaged = 3,           // done, but "Data error!": counted, one error
  kDamagedAndFailed = 4,  // "Data error!", then the file could not be put in place: not counted, two errors
};

// An entry done (kDone or kDamaged) that then failed after all: no longer
// counted, one error more (kFailed or kDamagedAndFailed).
constexpr EntryOutcome failed_after(EntryOutcome done) {
  return static_cast<EntryOutcome>(static_cast<uint8_t>(done) + 1);
}

// Whether a check lets the entry go on.
enum class Decision : uint8_t { kGoOn, kSkip };

}  // namespace ruvedi
