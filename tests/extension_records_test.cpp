// The extension records' one layout (archive/extension_records.h): the bytes
// each encoder writes, checked against the table in docs/format.md, their
// round trips, and the checker against every fault a record can carry:
// truncated, every bit flipped, oversized, of an unknown kind, in the wrong
// header, with fields out of range, and repeated in one header. Every record
// is handed over in a buffer of exactly the bytes the checker may read, so
// that the sanitizer build catches a read beyond them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/extension_records.h"
#include "archive/format.h"
#include "support/record_bytes.h"

namespace ruvedi {
namespace {

using Bytes = std::vector<uint8_t>;
using test::attributes_record;
using test::command_record;
using test::link_record;
using test::part_record;

constexpr uint8_t kFile = format::kTypeBinary;
constexpr uint8_t kText = format::kTypeText;
constexpr uint8_t kFolder = format::kTypeDirectory;
constexpr uint8_t kMain = format::kTypeMainHeader;



Bytes bytes_of(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// A record whose bytes are given: the signature and kind, then the payload.
Bytes raw(char kind, const Bytes& payload) {
  Bytes out{'R', 'V', static_cast<uint8_t>(kind)};
  for (uint8_t b : payload) out.push_back(b);
  return out;
}

// Checks bytes as an extended header of m = bytes.size(), from a buffer of
// exactly the bytes the checker may read (a command in record points into
// that buffer, which is gone on return).
RecordVerdict check(const Bytes& bytes, uint8_t file_type, ExtensionRecord* record = nullptr,
                    bool crc_matches = true) {
  ExtensionRecord scratch;
  Bytes held(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), kMaxRecordSize));
  return check_extension_record(held.data(), static_cast<uint32_t>(bytes.size()), crc_matches, file_type,
                                record != nullptr ? record : &scratch);
}

TEST(ExtensionRecords, EachKindIsWrittenAsTheFormatGuideLaysItOut) {
  // 2024-01-01 00:00:00 UTC is 0x65920080; 123456789 is 0x075BCD15.
  // The mode and the nanoseconds share one number: 0644 | 123456789 << 9 is
  // 0x0EB79A2BA4, and 0600 | 999999999 << 9 is 0x773593FF80.
  EXPECT_EQ(attributes_record(0755, 1704067200, 0), bytes_of({'R', 'V', 'A', 0x80, 0x00, 0x92, 0x65, 0x00, 0xED, 0x01}));
  EXPECT_EQ(attributes_record(0644, 1704067200, 123456789),
            bytes_of({'R', 'V', 'A', 0x80, 0x00, 0x92, 0x65, 0x00, 0xA4, 0x2B, 0x9A, 0xB7, 0x0E}));
  // Before 1970: two's complement over the five bytes.
  EXPECT_EQ(attributes_record(0600, -1, 999999999),
            bytes_of({'R', 'V', 'A', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0x93, 0x35, 0x77}));
  // Set-ID and sticky bits are never written.
  EXPECT_EQ(attributes_record(07777, 0, 0), bytes_of({'R', 'V', 'A', 0, 0, 0, 0, 0, 0xFF, 0x01}));
  EXPECT_EQ(link_record(), bytes_of({'R', 'V', 'L'}));
  // The second part of a 4.5 GiB file: offset 0xFFFF0000, whole 0x120000000.
  EXPECT_EQ(part_record(0xFFFF0000ull, 0x120000000ull),
            bytes_of({'R', 'V', 'S', 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x20, 1, 0, 0, 0}));
  EXPECT_EQ(command_record(kCommandFlagTemporaryFolder, "./install.sh"),
            raw('X', bytes_of({1, '.', '/', 'i', 'n', 's', 't', 'a', 'l', 'l', '.', 's', 'h'})));
  EXPECT_EQ(command_record(0, std::string(kMaxRecordCommand, 'c')).size(), kMaxRecordSize);
}

TEST(ExtensionRecords, AttributesComeBackAsWrittenAcrossTheWholeRange) {
  const int64_t seconds[] = {0,          1,           -1,          1704067200,   -2208988800 /* 1900 */,
                             7258118400 /* 2200 */,   253402300799 /* 9999 */,    kMaxRecordSeconds,
                             kMinRecordSeconds};
  const uint32_t nanoseconds[] = {0, 1, 500000000, 999999999};
  for (int64_t s : seconds) {
    for (uint32_t ns : nanoseconds) {
      for (uint8_t type : {kFile, kText, kFolder}) {
        ExtensionRecord r;
        ASSERT_EQ(check(attributes_record(0750, s, ns), type, &r), kRecordTrusted) << s << " " << ns;
        EXPECT_EQ(r.kind, kRecordAttributes);
        EXPECT_EQ(r.mode, 0750);
        EXPECT_EQ(r.seconds, s);
        EXPECT_EQ(r.nanoseconds, ns);
      }
    }
  }
  // Beyond the 40 bits the writer keeps the nearest end.
  ExtensionRecord r;
  ASSERT_EQ(check(attributes_record(0, kMaxRecordSeconds + 1, 0), kFile, &r), kRecordTrusted);
  EXPECT_EQ(r.seconds, kMaxRecordSeconds);
  ASSERT_EQ(check(attributes_record(0, INT64_MIN, 0), kFile, &r), kRecordTrusted);
  EXPECT_EQ(r.seconds, kMinRecordSeconds);
  // The number after the seconds is the same in both widths: its low nine
  // bits are the mode, the rest the nanoseconds (the writer uses two bytes
  // only for none, but a reader takes what they say).
  ASSERT_EQ(check(raw('A', bytes_of({0, 0, 0, 0, 0, 0xFF, 0xFF})), kFile, &r), kRecordTrusted);
  EXPECT_EQ(r.mode, 0777);
  EXPECT_EQ(r.nanoseconds, 127u);
  // Nanoseconds written out as 0 are 0.
  ASSERT_EQ(check(raw('A', bytes_of({5, 0, 0, 0, 0, 0xA4, 1, 0, 0, 0})), kFolder, &r), kRecordTrusted);
  EXPECT_EQ(r.seconds, 5);
  EXPECT_EQ(r.mode, 0644);
  EXPECT_EQ(r.nanoseconds, 0u);
}

TEST(ExtensionRecords, LinksPartsAndCommandsComeBackAsWritten) {
  ExtensionRecord r;
  EXPECT_EQ(check(link_record(), kFile, &r), kRecordTrusted);
  EXPECT_EQ(r.kind, kRecordLink);

  ASSERT_EQ(check(part_record(0xFFFF0000ull, 0x120000000ull), kFile, &r), kRecordTrusted);
  EXPECT_EQ(r.part_offset, 0xFFFF0000ull);
  EXPECT_EQ(r.whole_size, 0x120000000ull);
  ASSERT_EQ(check(part_record(UINT64_MAX - 1, UINT64_MAX), kText, &r), kRecordTrusted);
  EXPECT_EQ(r.part_offset, UINT64_MAX - 1);

  for (const std::string& text : {std::string("x"), std::string("./install.sh --prefix \"$HOME\""),
                                  std::string(kMaxRecordCommand, '\xFF')}) {
    for (uint8_t flags : {0, 1}) {
      const Bytes bytes = command_record(flags, text);
      ASSERT_EQ(check_extension_record(bytes.data(), static_cast<uint32_t>(bytes.size()), true, kMain, &r),
                kRecordTrusted)
          << text.size();
      EXPECT_EQ(r.command_flags, flags);
      ASSERT_EQ(r.command_length, text.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.command), r.command_length), text);
    }
  }
}

// A record's kind decides which headers it may stand in.
TEST(ExtensionRecords, AKindInAHeaderWhereItDoesNotBelongIsMalformed) {
  struct Case {
    Bytes record;
    std::vector<uint8_t> trusted_in;
  };
  const Case cases[] = {
      {attributes_record(0644, 0, 0), {kFile, kText, kFolder}},
      {link_record(), {kFile, kText}},
      {part_record(0, 1), {kFile, kText}},
      {command_record(0, "run"), {kMain}},
  };
  for (const Case& c : cases) {
    for (uint8_t type : {kFile, kText, kMain, kFolder}) {
      const bool belongs = std::find(c.trusted_in.begin(), c.trusted_in.end(), type) != c.trusted_in.end();
      EXPECT_EQ(check(c.record, type), belongs ? kRecordTrusted : kRecordBad)
          << char(c.record[2]) << " in a header of type " << int(type);
    }
  }
}

TEST(ExtensionRecords, FieldsOutOfRangeAreMalformed) {
  struct Case {
    const char* label;
    Bytes record;
    uint8_t file_type;
    RecordVerdict verdict;
  };
  const Case cases[] = {
      // 999999999 << 9 is 0x773593FE00; 1000000000 << 9 is 0x7735940000.
      {"nanoseconds 999999999", raw('A', bytes_of({0, 0, 0, 0, 0, 0x00, 0xFE, 0x93, 0x35, 0x77})), kFile,
       kRecordTrusted},
      {"nanoseconds 1000000000", raw('A', bytes_of({0, 0, 0, 0, 0, 0x00, 0x00, 0x94, 0x35, 0x77})), kFile,
       kRecordBad},
      {"nanoseconds 2^31 - 1", raw('A', bytes_of({0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), kFolder,
       kRecordBad},
      {"part at the whole size", part_record(5, 5), kFile, kRecordBad},
      {"part beyond the whole size", part_record(6, 5), kFile, kRecordBad},
      {"part of an empty file", part_record(0, 0), kFile, kRecordBad},
      {"last byte of a part", part_record(4, 5), kFile, kRecordTrusted},
      {"command flag bit 1", command_record(2, "run"), kMain, kRecordBad},
      {"command flag bit 7", command_record(0x81, "run"), kMain, kRecordBad},
      {"command without a command", raw('X', bytes_of({0})), kMain, kRecordBad},
      {"command with a zero byte", raw('X', bytes_of({0, 'a', 0, 'b'})), kMain, kRecordBad},
      {"command ending in a zero byte", raw('X', bytes_of({1, 'a', 0})), kMain, kRecordBad},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.record, c.file_type), c.verdict) << c.label;
}

// Every good record, for the sweeps below, with the header it stands in.
struct Good {
  const char* label;
  Bytes record;
  uint8_t file_type;
};
std::vector<Good> good_records() {
  return {{"A", attributes_record(0755, 1704067200, 0), kFile},
          {"A with nanoseconds", attributes_record(0700, -86400, 1), kFolder},
          {"L", link_record(), kFile},
          {"S", part_record(0xFFFF0000ull, 0x120000000ull), kFile},
          {"X", command_record(1, "./install.sh"), kMain},
          {"X, longest", command_record(0, std::string(kMaxRecordCommand, 'c')), kMain}};
}

// Cut short, a record no longer matches the CRC written after its full
// length; with a CRC made for the shorter bytes, only the lengths its kind
// allows are records at all (a shorter command, an A record whose
// nanoseconds were cut off).
TEST(ExtensionRecordsFaults, TruncatedRecordsAreRefused) {
  for (const Good& g : good_records()) {
    for (size_t length = 0; length < g.record.size(); ++length) {
      const Bytes cut(g.record.begin(), g.record.begin() + static_cast<long>(length));
      const RecordVerdict ours = length < 2 ? kRecordForeign : kRecordBad;
      EXPECT_EQ(check(cut, g.file_type, nullptr, /*crc_matches=*/false), ours) << g.label << " " << length;
      RecordVerdict framed = ours;
      if (g.record[2] == 'A' && length == kRecordHeadSize + kAttributesPayload) framed = kRecordTrusted;
      if (g.record[2] == 'X' && length >= kRecordHeadSize + 2) framed = kRecordTrusted;
      EXPECT_EQ(check(cut, g.file_type), framed) << g.label << " " << length;
    }
  }
}

// Any one bit flipped in a record, or in its CRC, fails the CRC check (a
// CRC-32 catches every single-bit error); the record is refused, or is no
// longer ours when the flip hit the signature.
TEST(ExtensionRecordsFaults, EveryFlippedBitIsCaught) {
  for (const Good& g : good_records()) {
    const uint32_t crc = crc32_of(g.record);
    for (size_t bit = 0; bit < g.record.size() * 8; ++bit) {
      Bytes flipped = g.record;
      flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      const bool matches = crc32_of(flipped) == crc;
      ASSERT_FALSE(matches) << g.label << " bit " << bit;
      ExtensionRecord r;
      EXPECT_EQ(check(flipped, g.file_type, &r, matches), bit < 16 ? kRecordForeign : kRecordBad)
          << g.label << " bit " << bit;
      EXPECT_EQ(r.kind, 0) << "a damaged record's kind counts for nothing";
    }
    // A flip in the stored CRC: the record's bytes no longer match it.
    EXPECT_EQ(check(g.record, g.file_type, nullptr, /*crc_matches=*/false), kRecordBad) << g.label;
  }
}

// More bytes than a kind holds: one more, or as many as a size word can say,
// of which the reader holds only the first kMaxRecordSize.
TEST(ExtensionRecordsFaults, OversizedRecordsAreRefusedWithoutBeingReadWhole) {
  for (const Good& g : good_records()) {
    Bytes longer = g.record;
    longer.push_back('x');
    const bool longest_command = g.record.size() == kMaxRecordSize;
    const bool command = g.record[2] == 'X';
    EXPECT_EQ(check(longer, g.file_type), command && !longest_command ? kRecordTrusted : kRecordBad) << g.label;
    Bytes huge = g.record;
    huge.resize(65535, 'x');
    EXPECT_EQ(check(huge, g.file_type), kRecordBad) << g.label;
  }
  // An A record of 8, 9 or 11 payload bytes is neither form.
  for (int extra : {1, 2, 4}) {
    Bytes record = attributes_record(0644, 1, 0);
    record.insert(record.end(), static_cast<size_t>(extra), 0);
    EXPECT_EQ(check(record, kFile), kRecordBad) << extra;
  }
  // A kind this program does not know may be as long as it likes.
  Bytes unknown = raw('Z', {});
  unknown.resize(65535, 'z');
  EXPECT_EQ(check(unknown, kFile), kRecordUnknown);
}

TEST(ExtensionRecordsFaults, UnknownKindsAreLeftAloneAndOtherWritersHeadersSkipped) {
  for (char kind : {'Z', 'a', 'l', 's', 'x', '\0', '\xFF', 'B'}) {
    ExtensionRecord r;
    EXPECT_EQ(check(raw(kind, bytes_of({1, 2, 3})), kFile, &r), kRecordUnknown) << int(kind);
    EXPECT_EQ(r.kind, static_cast<uint8_t>(kind));
    EXPECT_EQ(check(raw(kind, {}), kMain), kRecordUnknown) << int(kind);
    // Unknown, but damaged: still an error, since it is ours.
    EXPECT_EQ(check(raw(kind, {}), kMain, nullptr, false), kRecordBad) << int(kind);
  }
  // Not our signature: another writer's, whatever its CRC.
  for (const Bytes& foreign : {bytes_of({'R'}), bytes_of({0}), bytes_of({'V', 'R', 'A'}), bytes_of({'r', 'v', 'A', 0}),
                               bytes_of({'R', 'W', 'L'}), Bytes(300, 0x52)}) {
    EXPECT_EQ(check(foreign, kFile), kRecordForeign);
    EXPECT_EQ(check(foreign, kFile, nullptr, false), kRecordForeign);
  }
  // The signature alone is ours, but has no kind.
  EXPECT_EQ(check(bytes_of({'R', 'V'}), kFile), kRecordBad);
}

// A kind that stands twice in one header is trusted in neither place; the
// others stay trusted, and a record that failed its CRC counts for nothing.
TEST(ExtensionRecordsFaults, RepeatedKindsAreTrustedNowhere) {
  struct Case {
    std::vector<Bytes> records;
    uint8_t file_type;
    std::string trusted;  // the kinds record_kind_trusted accepts afterwards
  };
  const Bytes a = attributes_record(0644, 1, 0);
  const Bytes a_long = attributes_record(0644, 1, 5);
  const Bytes damaged = [&] {
    Bytes d = part_record(0, 1);
    d[5] ^= 1;
    return d;
  }();
  const Case cases[] = {
      {{a, link_record()}, kFile, "AL"},
      {{a, a}, kFolder, ""},
      {{a, part_record(0, 1), a_long}, kFile, "S"},
      {{link_record(), raw('Z', {}), raw('Z', {}), a}, kFile, "AL"},
      {{link_record(), a, link_record()}, kFile, "A"},
      {{part_record(0, 1), damaged}, kFile, "S"},
      {{command_record(0, "a"), command_record(1, "b")}, kMain, ""},
      {{}, kFile, ""},
  };
  for (const Case& c : cases) {
    RecordKinds kinds{};
    for (const Bytes& record : c.records) {
      ExtensionRecord r;
      check(record, c.file_type, &r, /*crc_matches=*/record != damaged);
      note_record_kind(&kinds, r.kind);
    }
    std::string trusted;
    for (char kind : {'A', 'L', 'S', 'X', 'Z'})
      if (record_kind_trusted(kinds, static_cast<uint8_t>(kind))) trusted += kind;
    EXPECT_EQ(trusted, c.trusted) << c.records.size() << " records";
  }
}

}  // namespace
}  // namespace ruvedi
