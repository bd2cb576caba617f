// Where code lies in the stub's file. A stub that reserves a region for the
// archive's main header (control/archive_region.cpp) must have that region
// begin before the end of the locator's scan window, so only the code in
// front of it counts against the window. Code marked RUVEDI_AFTER_REGION is
// placed after the region instead (cmake/stub_layout.ld): code that runs
// rarely or once, whose place in the file changes nothing for the program.
// Elsewhere (ruvedi-host, the tests, a stub without a region) the mark does
// nothing. A marked function inlined into a caller before the region lies
// there: one that code before the region calls is marked [[gnu::noinline]]
// too when its size matters more than the call's.
#pragma once

#if RUVEDI_ARCHIVE_REGION
#define RUVEDI_AFTER_REGION [[gnu::section(".ruvedi_after_region")]]
#else
#define RUVEDI_AFTER_REGION
#endif

// The largest zero-filled buffers lie after every other variable: the aarch64
// stub's link sorts its zero-filled sections by name, and "~" sorts last, and
// its code reaches its data only within 1 MiB. A PE file's sections take no
// such name, nor need it.
#if defined(_WIN32)
#define RUVEDI_AFTER_OTHER_DATA
#else
#define RUVEDI_AFTER_OTHER_DATA [[gnu::section(".bss.~after_other_data")]]
#endif
