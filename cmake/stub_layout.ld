/* The stub's archive region (control/archive_region.cpp) right after its
   code, and the code marked to follow the region (platform/code_placement.h)
   right after that: the region then begins where the code before it ends,
   which the scan window of the archive's locator bounds. Augments the
   linker's own script. */
SECTIONS
{
  .ruvedi_archive_region : { KEEP(*(.ruvedi_archive_region)) }
  .ruvedi_after_region : { *(.ruvedi_after_region .ruvedi_after_region.*) }
}
INSERT AFTER .text;
