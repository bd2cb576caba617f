/* The code marked RUVEDI_AFTER_REGION (src/platform/after_region.h): its own
   output section, inserted into the linker's default script before the
   constant data. The archive region, a code section the script does not
   name, is placed right after .text, so this section follows the region. */
SECTIONS
{
  .ruvedi_after_region : { *(.ruvedi_after_region) }
}
INSERT BEFORE .rodata;
