// RUVEDI's extension records: what a DOS header cannot hold (Unix permission
// bits, exact UTC times, symbolic links, parts of files of 4 GiB and more, a
// command to run after extraction), each carried in one extended header of
// its own. docs/format.md describes them; this is their one layout, written
// by the packer and the tests and checked by the extracting program.
//
// A record is the m bytes of one extended header (the framing around them,
// the size word and the CRC-32, is the archive's):
//   0  2  signature 'R' 'V'
//   2  1  kind
//   3     payload:
//     A attributes   (file, folder) seconds(5, signed), then mode | nanoseconds << 9
//                    in 2 bytes (no nanoseconds) or 5
//     L link         (file)         nothing: the entry's data is the target
//     S part         (file)         offset(8) whole_size(8)
//     X command      (main header)  flags(1, bit 0: temporary folder) command(1..2047, no NUL)
//
// Plain functions over bytes, with no heap and no exceptions, because the
// extracting program links this file too: each encoder fills a caller's
// buffer of kMaxRecordSize bytes and returns m, and the checker takes the
// first bytes of one extended header and sorts it into one of four verdicts,
// through one switch on the kind. The CRC is checked by the caller, which runs
// it over all m bytes as it reads them (archive/crc32.h): an oversized record
// need not be held whole to be refused.
#pragma once
#include <cstdint>

namespace ruvedi {

inline constexpr uint8_t kRecordSignature0 = 'R';
inline constexpr uint8_t kRecordSignature1 = 'V';
inline constexpr uint8_t kRecordAttributes = 'A';
inline constexpr uint8_t kRecordLink = 'L';
inline constexpr uint8_t kRecordPart = 'S';
inline constexpr uint8_t kRecordCommand = 'X';

// Signature and kind, before each payload.
inline constexpr uint32_t kRecordHeadSize = 3;
inline constexpr uint32_t kAttributesPayload = 7;            // seconds, mode
inline constexpr uint32_t kAttributesWithNanoseconds = 10;   // seconds, mode and nanoseconds
inline constexpr uint32_t kPartPayload = 16;
inline constexpr uint32_t kMaxRecordCommand = 2047;           // bytes of the command line
inline constexpr uint32_t kCommandFlagTemporaryFolder = 0x01;
// The largest record of a known kind (an X record with the longest command):
// a reader needs no more of any extended header than this many first bytes.
inline constexpr uint32_t kMaxRecordSize = kRecordHeadSize + 1 + kMaxRecordCommand;  // 2051

// The seconds of an A record are 40-bit two's complement.
inline constexpr int64_t kMaxRecordSeconds = (int64_t{1} << 39) - 1;
inline constexpr int64_t kMinRecordSeconds = -(int64_t{1} << 39);

// Encoders: write the record into out (at least kMaxRecordSize bytes) and
// return its size m. The attributes keep mode & 0777 and the seconds clamped
// to the 40-bit range; the nanoseconds must be below 1,000,000,000. A command
// must hold 1 to kMaxRecordCommand bytes and no zero byte.
uint32_t encode_attributes_record(uint8_t* out, uint32_t mode, int64_t seconds, uint32_t nanoseconds);
uint32_t encode_link_record(uint8_t* out);
uint32_t encode_part_record(uint8_t* out, uint64_t offset, uint64_t whole_size);
uint32_t encode_command_record(uint8_t* out, uint8_t flags, const char* command, uint32_t length);

enum RecordVerdict : uint8_t {
  kRecordForeign,  // no signature: another writer's extended header, skipped as every reader does
  kRecordUnknown,  // ours, intact, of a kind this program does not know: left alone without a word
  kRecordTrusted,  // ours and sound: its fields are filled in
  kRecordBad,      // ours, but damaged or malformed: ignored for its entry, one error
};

// One record's fields; only those of its kind are filled in. kind is set for
// every record whose CRC matched (so that a repeated kind can be noticed,
// see RecordKinds), 0 for the others.
struct ExtensionRecord {
  uint8_t kind;
  uint8_t command_flags;     // X
  uint16_t mode;             // A: the low nine bits only
  uint32_t nanoseconds;      // A: below 1,000,000,000
  int64_t seconds;           // A: since 1970-01-01 00:00:00 UTC
  uint64_t part_offset;      // S: below whole_size
  uint64_t whole_size;       // S
  const uint8_t* command;    // X: points into the bytes checked
  uint32_t command_length;   // X: 1..kMaxRecordCommand, no zero byte among them
};

// Checks one extended header of size m, of which bytes holds the first
// min(m, kMaxRecordSize); crc_matches tells whether the CRC-32 stored after
// the m bytes is theirs. file_type is the basic header's: a kind that does
// not belong in that header (an X record on a file, an L record on a folder)
// is malformed. Never reads more than min(m, kMaxRecordSize) bytes.
RecordVerdict check_extension_record(const uint8_t* bytes, uint32_t m, bool crc_matches,
                                     uint8_t file_type, ExtensionRecord* record);

// The kinds met in one header, to apply the rule that a kind standing twice
// in a header is trusted in neither place: note the kind of every record
// checked (ExtensionRecord::kind), then, after the header's last one, use a
// trusted record's fields only when record_kind_trusted says its kind stood
// there once.
struct RecordKinds {
  uint8_t seen;      // one bit per known kind
  uint8_t repeated;
};
// The bit of a known kind, 0 for any other byte.
uint8_t record_kind_bit(uint8_t kind);
inline void note_record_kind(RecordKinds* kinds, uint8_t kind) {
  const uint8_t bit = record_kind_bit(kind);
  kinds->repeated = static_cast<uint8_t>(kinds->repeated | (kinds->seen & bit));
  kinds->seen = static_cast<uint8_t>(kinds->seen | bit);
}
inline bool record_kind_trusted(const RecordKinds& kinds, uint8_t kind) {
  return (kinds.seen & ~kinds.repeated & record_kind_bit(kind)) != 0;
}

}  // namespace ruvedi
