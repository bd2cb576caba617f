/* The layout of the Windows stub: three sections, where a default link
   makes seven, since every section takes whole blocks of 512 bytes in the
   file. .text holds the code, the archive region, the constant data and
   the import table (whose
   address table the loader unprotects while it fills it in, as for any
   import table in a read-only section); .data the variables that start
   other than zero; .bss the others, which take no room in the file.
   Unwind tables, which only a debugger or a C++ exception would read, and
   the empty constructor lists go. */
OUTPUT_FORMAT(pei-x86-64)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    /* The archive region right after the code, so that it begins early in
       the locator's scan window, then the code that runs rarely or once a
       run (control/archive_region.cpp, platform/code_placement.h). */
    KEEP (*(.ruvedi_archive_region))
    *(.ruvedi_after_region) *(.ruvedi_after_region.*)
    *(.rdata) *(SORT(.rdata$*))
    /* The import table. The linker fills in the image's import directory
       from these symbols, which must then hold addresses relative to the
       image (or from a section named .idata, which this layout has not). */
    . = ALIGN(4);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* The end of the import list. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    . = ALIGN(8);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    __IAT_start__ = .;
    SORT(*)(.idata$5)
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(.data2) *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss) *(COMMON)
  }
  /DISCARD/ :
  {
    *(.pdata*) *(.xdata*) *(.eh_frame*) *(.ctors*) *(.dtors*) *(.debug*) *(.drectve)
    *(.note.GNU-stack) *(.gnu.lto_*) *(.comment)
  }
}
