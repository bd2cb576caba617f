// The VEK archive format: the constants that the reader and the packer share.
//
// An archive is a sequence of header blocks inside the program file:
//   main header block, { file header block, compressed_size data bytes }*, end marker.
// Header block (little-endian):
//   0  2  id 0x60 0xEA
//   2  2  basic header size n (0: end marker, nothing follows; else 1..2600)
//   4  n  basic header
//   4+n 4 CRC-32 of the n basic header bytes
//   8+n   extended headers: { 2-byte size m >= 1, m bytes, 4-byte CRC }*, then a 2-byte 0
// Basic header:
//   0 first_header_size  1 archiver_version  2 min_version  3 host_os  4 flags
//   5 method  6 file_type  7 garble_modifier  8 timestamp(4)  12 compressed_size(4)
//   16 original_size(4)  20 file_crc(4)  24 name_offset(2)  26 file_mode(2)
//   28.. further fixed bytes up to first_header_size, then name NUL, comment NUL.
#pragma once
#include <cstdint>

namespace ruvedi::format {

inline constexpr uint8_t kHeaderIdLow = 0x60;
inline constexpr uint8_t kHeaderIdHigh = 0xEA;
inline constexpr uint16_t kHeaderId = 0xEA60;  // 60000
inline constexpr uint16_t kMaxBasicHeaderSize = 2600;
inline constexpr uint16_t kFixedFieldsSize = 28;         // offsets 0..27
inline constexpr uint8_t kStandardFirstHeaderSize = 30;  // 28 plus two unused zero bytes

// The locator accepts an id whose first byte lies in [kScanStart, kScanEnd).
inline constexpr long kScanStart = 14000;
inline constexpr long kScanEnd = 25000;
// So a stub must end before the scan window ends; the packer pads a shorter
// stub with zero bytes up to kScanStart.
inline constexpr long kMaxStubSize = 24000;
// A longer stub reserves a region in its image, inside the scan window, for
// the main header (id, size, the largest basic header and its CRC) and the
// size word of one extended header that spans the rest of the stub's file.
// The built stub's region begins with the mark, zeros after it; the packer
// finds it there (see pack/output/sfx_layout.h), and the stub never reads it.
inline constexpr long kArchiveRegionSize = 2 + 2 + 2600 + 4 + 2;  // 2610
inline constexpr char kArchiveRegionMark[] = "RUVEDI archive region";

inline constexpr uint8_t kFlagGarbled = 0x01;
inline constexpr uint8_t kFlagSlashSeparators = 0x10;
inline constexpr uint8_t kFlagSecured = 0x40;

inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostPrimos = 1;
inline constexpr uint8_t kHostUnix = 2;
inline constexpr uint8_t kHostAmiga = 3;
inline constexpr uint8_t kHostMacOs = 4;

inline constexpr uint8_t kTypeBinary = 0;
inline constexpr uint8_t kTypeText = 1;
inline constexpr uint8_t kTypeMainHeader = 2;
inline constexpr uint8_t kTypeDirectory = 3;

inline constexpr uint8_t kMethodStored = 0;

inline constexpr uint16_t kAttrReadOnly = 0x01;
inline constexpr uint16_t kAttrHidden = 0x02;
inline constexpr uint16_t kAttrSystem = 0x04;
inline constexpr uint16_t kAttrVolume = 0x08;
inline constexpr uint16_t kAttrDirectory = 0x10;
inline constexpr uint16_t kAttrArchive = 0x20;
inline constexpr uint16_t kAttrSettableMask = 0x27;  // archive, system, hidden, read-only

inline constexpr int kMaxNameLength = 511;
inline constexpr int kMaxCommentLength = 2047;

// Compressed data: LZ77 over a 26624-byte window (26 KiB), static Huffman codes.
inline constexpr int kWindowSize = 26624;
inline constexpr int kMaxMatchPosition = kWindowSize - 1;  // distance = position + 1
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
inline constexpr int kLiteralCount = 256;
inline constexpr int kLiteralLengthSymbols = kLiteralCount + kMaxMatch - kMinMatch + 1;  // 510
inline constexpr int kPositionSymbols = 17;  // 0, then 1..16 = 2^(j-1) + (j-1) extra bits
inline constexpr int kPreCodeSymbols = 19;   // 0, 1, 2 run symbols; 3..18 = lengths 1..16
inline constexpr int kMaxCodeLength = 16;
inline constexpr int kMaxBlockSymbols = 65536;  // sent as 16 bits, 0 meaning 65536

}  // namespace ruvedi::format
