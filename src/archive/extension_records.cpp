// RUVEDI's extension records (see extension_records.h): encoding and checking.
//
// The checker's order is the trust order of docs/format.md: the signature
// first (without it the header is not ours, whatever its CRC), then the CRC
// (a damaged record says nothing reliable, not even its kind), then the kind,
// and only then the payload's length, the header it stands in and its fields.
// Lengths are compared before any payload byte is read, so a short or an
// oversized record is refused without reading past what it holds.
#include "archive/extension_records.h"

#include "archive/format.h"

namespace ruvedi {

namespace {

// n bytes of value, least significant first.
void put_le(uint8_t* out, uint64_t value, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get_le(const uint8_t* in, int n) {
  uint64_t value = 0;
  while (n-- > 0) value = value << 8 | in[n];
  return value;
}

uint8_t* put_head(uint8_t* out, uint8_t kind) {
  out[0] = kRecordSignature0;
  out[1] = kRecordSignature1;
  out[2] = kind;
  return out + kRecordHeadSize;
}

}  // namespace

uint32_t encode_attributes_record(uint8_t* out, uint32_t mode, int64_t seconds, uint32_t nanoseconds) {
  uint8_t* payload = put_head(out, kRecordAttributes);
  if (seconds > kMaxRecordSeconds) seconds = kMaxRecordSeconds;
  if (seconds < kMinRecordSeconds) seconds = kMinRecordSeconds;
  put_le(payload, static_cast<uint64_t>(seconds), 5);  // two's complement, cut to 40 bits
  // The permission bits and the nanoseconds share one number, written in two
  // bytes when there are no nanoseconds and in five otherwise.
  const uint64_t mode_and_nanoseconds = (mode & 0777) | uint64_t{nanoseconds} << 9;
  const uint32_t width = nanoseconds == 0 ? 2 : 5;
  put_le(payload + 5, mode_and_nanoseconds, static_cast<int>(width));
  return kRecordHeadSize + 5 + width;
}

uint32_t encode_link_record(uint8_t* out) {
  put_head(out, kRecordLink);
  return kRecordHeadSize;
}

uint32_t encode_part_record(uint8_t* out, uint64_t offset, uint64_t whole_size) {
  uint8_t* payload = put_head(out, kRecordPart);
  put_le(payload, offset, 8);
  put_le(payload + 8, whole_size, 8);
  return kRecordHeadSize + kPartPayload;
}

uint32_t encode_command_record(uint8_t* out, uint8_t flags, const char* command, uint32_t length) {
  uint8_t* payload = put_head(out, kRecordCommand);
  payload[0] = flags;
  for (uint32_t i = 0; i < length; ++i) payload[1 + i] = static_cast<uint8_t>(command[i]);
  return kRecordHeadSize + 1 + length;
}

RecordVerdict check_extension_record(const uint8_t* bytes, uint32_t m, bool crc_matches,
                                     uint8_t file_type, ExtensionRecord* record) {
  record->kind = 0;
  if (m < 2 || bytes[0] != kRecordSignature0 || bytes[1] != kRecordSignature1) return kRecordForeign;
  if (!crc_matches || m < kRecordHeadSize) return kRecordBad;
  const uint8_t kind = bytes[2];
  record->kind = kind;
  const uint8_t* payload = bytes + kRecordHeadSize;
  const uint32_t length = m - kRecordHeadSize;
  const bool main_header = file_type == format::kTypeMainHeader;
  const bool folder = file_type == format::kTypeDirectory;
  switch (kind) {
    case kRecordAttributes:
      if (main_header || (length != kAttributesPayload && length != kAttributesWithNanoseconds))
        return kRecordBad;
      {
        // Shifted up and back down as a signed value: bit 39 is the sign.
        record->seconds = static_cast<int64_t>(get_le(payload, 5) << 24) >> 24;
        const uint64_t mode_and_nanoseconds = get_le(payload + 5, static_cast<int>(length - 5));
        record->mode = static_cast<uint16_t>(mode_and_nanoseconds & 0777);
        record->nanoseconds = static_cast<uint32_t>(mode_and_nanoseconds >> 9);
        return record->nanoseconds < 1000000000u ? kRecordTrusted : kRecordBad;
      }
    case kRecordLink:
      return main_header || folder || length != 0 ? kRecordBad : kRecordTrusted;
    case kRecordPart:
      if (main_header || folder || length != kPartPayload) return kRecordBad;
      record->part_offset = get_le(payload, 8);
      record->whole_size = get_le(payload + 8, 8);
      return record->part_offset < record->whole_size ? kRecordTrusted : kRecordBad;
    case kRecordCommand:
      if (!main_header || length < 2 || length > 1 + kMaxRecordCommand) return kRecordBad;
      record->command_flags = payload[0];
      record->command = payload + 1;
      record->command_length = length - 1;
      if (payload[0] & ~kCommandFlagTemporaryFolder) return kRecordBad;
      for (uint32_t i = 1; i < length; ++i)
        if (payload[i] == 0) return kRecordBad;
      return kRecordTrusted;
    default:
      return kRecordUnknown;
  }
}

uint8_t record_kind_bit(uint8_t kind) {
  switch (kind) {
    case kRecordAttributes: return 1;
    case kRecordLink: return 2;
    case kRecordPart: return 4;
    case kRecordCommand: return 8;
    default: return 0;
  }
}

}  // namespace ruvedi
