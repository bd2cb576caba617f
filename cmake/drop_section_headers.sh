#!/bin/sh
# Drops the section header table from a linked ELF64 little-endian program,
# with everything after the last byte its segments load (the section names):
# no loader reads them, and every byte of the stub is in every
# self-extracting file. The header's fields that pointed at the table become
# 0, as in a program that never had one. Anything else is left as it is.
set -e
file=$1
field() { od -An -t "u$2" -j "$1" -N "$2" "$file" | tr -d ' '; }

[ "$(od -An -c -N 4 "$file" | tr -d ' ')" = "177ELF" ] || exit 0
[ "$(field 4 1)" = 2 ] && [ "$(field 5 1)" = 1 ] || exit 0  # ELFCLASS64, ELFDATA2LSB

header_table=$(field 32 8)
header_size=$(field 54 2)
header_count=$(field 56 2)
end=$((header_table + header_size * header_count))
i=0
while [ "$i" -lt "$header_count" ]; do
  at=$((header_table + header_size * i))
  if [ "$(field "$at" 4)" = 1 ]; then  # PT_LOAD: p_offset at 8, p_filesz at 32
    segment_end=$(($(field $((at + 8)) 8) + $(field $((at + 32)) 8)))
    [ "$segment_end" -le "$end" ] || end=$segment_end
  fi
  i=$((i + 1))
done

section_table=$(field 40 8)
[ "$section_table" -ge "$end" ] || exit 0  # not at the end: leave it
truncate -s "$end" "$file"
printf '\000\000\000\000\000\000\000\000' | dd of="$file" bs=1 seek=40 conv=notrunc 2>/dev/null  # e_shoff
printf '\000\000\000\000\000\000' | dd of="$file" bs=1 seek=58 conv=notrunc 2>/dev/null  # e_shentsize, e_shnum, e_shstrndx
