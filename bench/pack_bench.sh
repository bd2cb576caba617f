#!/usr/bin/env bash
# pack_bench.sh [BUILD_DIR]
#
# Packs the benchmark corpus (about 55 MB of text, source, binaries and random
# bytes, made by bench/make_corpus.sh) with each ruvedi-pack method,
# and compresses the corpus's reproducible tar with gzip -6 and -9, all in one
# run on the same machine. For each: the input and output sizes, the ratio, and
# the seconds to pack and to unpack (the packed file's own test, -t, which
# decodes everything and checks the CRCs; gzip -t for gzip).
#
# BUILD_DIR defaults to build/release; build it first (cmake --preset release
# && cmake --build --preset release). Times are wall-clock seconds.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
pack=$build/ruvedi-pack
corpus_script=$root/bench/make_corpus.sh
[ -x "$pack" ] || { echo "no $pack: build first" >&2; exit 1; }
[ -f "$corpus_script" ] || { echo "no $corpus_script" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the corpus..."
bash "$corpus_script" "$work/corpus" | sed 's/^/  /'
tar --sort=name --mtime=@1704067200 --owner=0 --group=0 --numeric-owner \
    -C "$work/corpus" -cf "$work/corpus.tar" .
files_bytes=$(find "$work/corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
tar_bytes=$(stat -c %s "$work/corpus.tar")

# seconds CMD...: runs CMD with its output discarded, prints the wall-clock seconds.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.2f", b - a}'
}

row() {  # name input output pack_s unpack_s
  awk -v n="$1" -v i="$2" -v o="$3" -v p="$4" -v u="$5" 'BEGIN {
    printf "%-16s %11d %11d %6.1f%% %8.2f %8.1f %8.2f %8.1f\n",
           n, i, o, 100 * o / i, p, i / p / 1e6, u, i / u / 1e6 }'
}

echo
printf '%-16s %11s %11s %7s %8s %8s %8s %8s\n' "" "input" "output" "ratio" "pack s" "MB/s" \
       "unpack s" "MB/s"
for m in 0 1 2 3; do
  out=$work/corpus-m$m.run
  t_pack=$(seconds "$pack" -q --allow-case-clashes -m "$m" "$out" "$work/corpus")
  t_test=$(seconds "$out" -t -i)
  row "ruvedi-pack -m $m" "$files_bytes" "$(stat -c %s "$out")" "$t_pack" "$t_test"
done
for level in 6 9; do
  out=$work/corpus.tar.$level.gz
  t_pack=$(seconds sh -c "gzip -$level -c '$work/corpus.tar' > '$out'")
  t_test=$(seconds gzip -t "$out")
  row "gzip -$level (tar)" "$tar_bytes" "$(stat -c %s "$out")" "$t_pack" "$t_test"
done
echo
echo "input: the corpus files' bytes for ruvedi-pack ($files_bytes), the tar's for gzip ($tar_bytes);"
echo "ruvedi-pack's output is the whole self-extracting file, stub included."
