#!/usr/bin/env bash
# make_corpus.sh OUTDIR
#
# Builds the benchmark corpus (about 55 MB in 1836 files) from files that ship
# with a Debian 12 (bookworm) amd64 developer machine, plus 4 MiB of
# pseudo-random bytes from a fixed key, so that the same machine image always
# gives the same bytes. Missing inputs are skipped and reported; the printed
# sha256 tells whether the corpus is the usual one:
#   total 54752972 bytes in 1836 files, sha256
#   7cbbc887d6e0e7e3d2d3902f4eb404481a52a2ebb67b2b47f48e2ce6fcb3b344
#
#   text/    common licenses and the Node.js API docs (markdown)
#   src/     C/C++ headers (libstdc++ 12, Linux UAPI), googletest sources, sqlite3.h
#   bin/     executables and shared libraries
#   big/     one large text file (the Node.js changelogs, concatenated)
#   random/  4 MiB of AES-CTR keystream (incompressible)
#
# Modes and times are fixed, so a tar of it is reproducible too:
#   tar --sort=name --mtime=@1704067200 --owner=0 --group=0 --numeric-owner \
#       -C OUTDIR -cf corpus.tar .
set -euo pipefail
export LC_ALL=C
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then echo "$out is not empty" >&2; exit 1; fi
mkdir -p "$out"
missing=0

note_missing() { echo "skip (missing): $1" >&2; missing=$((missing + 1)); }

# copy_file SRC DEST
copy_file() {
  if [ -f "$1" ]; then mkdir -p "$(dirname "$2")"; cp "$1" "$2"; else note_missing "$1"; fi
}

# copy_tree SRCDIR DESTDIR [find tests...]: regular files only, sorted by path
copy_tree() {
  local src=$1 dst=$2 f; shift 2
  [ -d "$src" ] || { note_missing "$src/"; return 0; }
  while IFS= read -r -d '' f; do
    copy_file "$src/${f#./}" "$dst/${f#./}"
  done < <(cd "$src" && find . -type f "$@" -print0 | sort -z)
}

# text
copy_tree /usr/share/common-licenses   "$out/text/licenses"
copy_tree /usr/share/doc/nodejs/api    "$out/text/nodejs-api" -name '*.md'

# source
copy_file /usr/include/sqlite3.h       "$out/src/sqlite3.h"
copy_tree /usr/include/c++/12          "$out/src/c++12"
copy_tree /usr/include/linux           "$out/src/linux"
copy_tree /usr/src/googletest          "$out/src/googletest"

# binaries
for f in /usr/bin/git /usr/bin/perl \
         /usr/lib/x86_64-linux-gnu/libc.so.6 \
         /usr/lib/x86_64-linux-gnu/libcrypto.so.3 \
         /usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30; do
  copy_file "$f" "$out/bin/${f##*/}"
done

# one large text file
mkdir -p "$out/big"
if [ -d /usr/share/doc/nodejs/changelogs ]; then
  find /usr/share/doc/nodejs/changelogs -type f -name '*.md' -print0 | sort -z |
    xargs -0 cat > "$out/big/nodejs-changelogs.txt"
else
  note_missing /usr/share/doc/nodejs/changelogs/
fi

# 4 MiB incompressible: AES-128-CTR keystream with a fixed key and IV
mkdir -p "$out/random"
head -c 4194304 /dev/zero |
  openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f \
    -iv 00000000000000000000000000000000 > "$out/random/random-4MiB.bin"

# fixed modes and times, so archives made from the folder are reproducible too
find "$out" -type d -exec chmod 755 {} +
find "$out" -type f -exec chmod 644 {} +
find "$out/bin" -type f -exec chmod 755 {} + 2>/dev/null || true
find "$out" -exec touch -h -d @1704067200 {} +

# summary
for d in text src bin big random; do
  [ -d "$out/$d" ] && printf '  %-7s %10s bytes in %5s files\n' "$d/" \
    "$(find "$out/$d" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')" \
    "$(find "$out/$d" -type f | wc -l)"
done
total=$(find "$out" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
files=$(find "$out" -type f | wc -l)
sum=$(cd "$out" && find . -type f -print0 | sort -z | xargs -0 cat | sha256sum | cut -d' ' -f1)
echo "total:  $total bytes ($((total / 1048576)) MiB) in $files files"
echo "sha256: $sum  (all files concatenated in sorted path order)"
[ "$missing" -eq 0 ] || echo "WARNING: $missing input(s) missing; this corpus differs from the reference" >&2
