// What the program prints around a listing, and its fatal messages, as the
// tests expect them byte for byte.
#pragma once

namespace ruvedi::test {

inline constexpr char kBriefHeadings[] =
    "Filename       Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
    "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n";
inline constexpr char kVerboseHeadings[] =
    "Pathname/Comment\n"
    "Rev Host OS    Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
    "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n";
inline constexpr char kTotalsRule[] = "------------ ---------- ---------- -----\n";

inline constexpr char kBadHeader[] = "\nBad archive header\n";
inline constexpr char kCantRead[] = "\nCan't read file!  Damaged file?\n";
inline constexpr char kHeaderDataError[] = "\nHeader data error\n";

}  // namespace ruvedi::test
