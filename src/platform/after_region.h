// Code placed after the archive region. In a stub that reserves a region for
// the archive's main header (control/archive_region.cpp), the region's file
// position is the size of the code in front of it, and it must stay within
// the scan window (before byte 25,000). Code that runs at most once a run,
// such as the command after extraction with its temporary folder, goes after
// the region instead: it costs file bytes, not window bytes. cmake/after_region.ld puts the section between the region
// and the constant data. Elsewhere (ruvedi-host, the tests, a stub without a
// region) the mark means nothing.
//
// Each function marked is kept out of line, so that its body stays in the
// section: a function it calls that is not marked lands in front of the
// region when it is not inlined.
#pragma once

#if RUVEDI_ARCHIVE_REGION
#define RUVEDI_AFTER_REGION [[gnu::noinline, gnu::section(".ruvedi_after_region")]]
#else
#define RUVEDI_AFTER_REGION
#endif
