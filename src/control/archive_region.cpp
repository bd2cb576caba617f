// The region a stub longer than 24,000 bytes reserves for its archive's main
// header (see kArchiveRegionSize in archive/format.h): the mark, then zeros,
// 2610 bytes in all, in a section of its own. The section is marked like code
// ("ax"), so the linker places it right after the program's code and before
// its constant data, at the earliest file position it can have, and kept
// ("R") although nothing refers to it. Built only into the stubs of the
// machines that need it (RUVEDI_ARCHIVE_REGION, set by CMakeLists.txt).
#include "archive/format.h"

#if RUVEDI_ARCHIVE_REGION
static_assert(ruvedi::format::kArchiveRegionSize == 2610 &&
                  sizeof ruvedi::format::kArchiveRegionMark == 22,
              "the assembly below spells out the region's size and mark");
#if defined(_WIN32)
// A PE object's section flags: "xr", code, read-only; the link's layout keeps it.
asm(".section .ruvedi_archive_region,\"xr\"\n"
    ".ascii \"RUVEDI archive region\"\n"
    ".zero 2610 - 21\n"
    ".text\n");
#else
asm(".section .ruvedi_archive_region,\"axR\",%progbits\n"
    ".ascii \"RUVEDI archive region\"\n"
    ".zero 2610 - 21\n"
    ".previous\n");
#endif
#endif
