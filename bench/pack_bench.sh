#!/usr/bin/env bash
# pack_bench.sh [BUILD_DIR]
#
# Packs the benchmark corpus with each ruvedi-pack method and with the tools a
# user would pick instead (zip -9 -r, and tar piped into gzip -6, one stream
# across all files), all in one hyperfine run so that the times compare on the
# same machine under the same load. Prints each command's output size, mean
# wall-clock time and processor time (user + system, all threads), and the
# ratios the packer is judged by:
#   -m 1  smaller than 18,585,920 bytes and faster than zip -9 -r;
#   -m 3  at least 3x as fast as tar | gzip -6, and no larger than zip -9 -r.
# Then tests each self-extracting file (-t), which decodes every entry.
#
# The corpus (about 55 MB: text, source, binaries, one large text file and
# 4 MiB of incompressible bytes) is built from files that ship with a Debian 12
# amd64 developer machine; missing inputs are skipped and reported, and the
# sha256 of the reference corpus is printed for comparison. hyperfine, zip and
# openssl are installed with apt-get when missing.
#
# BUILD_DIR defaults to build/release; build it first (cmake --preset release
# && cmake --build --preset release). RUNS (default 3) sets hyperfine's runs.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
pack=$build/ruvedi-pack
runs=${RUNS:-3}
[ -x "$pack" ] || { echo "no $pack: build first" >&2; exit 1; }

. "$root/bench/bench_common.sh"
need_tools hyperfine zip openssl gzip jq

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The corpus ------------------------------------------------------------------
# bench/make_corpus.sh: same inputs -> same bytes; it prints the sha256 to
# compare with the reference corpus's.
echo "making the corpus..."
bash "$root/bench/make_corpus.sh" "$work/corpus" | sed 's/^/  /'
files_bytes=$(find "$work/corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s}')

# ---- One hyperfine run -----------------------------------------------------------
cd "$work"
export SOURCE_DATE_EPOCH=1704067200
names=("ruvedi-pack -m 1" "ruvedi-pack -m 2" "ruvedi-pack -m 3" "zip -9 -r" "tar | gzip -6")
outputs=(m1.run m2.run m3.run corpus.zip corpus.tar.gz)
# Each command starts by removing its output (zip would add to an archive
# that exists), so that the last run's output is left to measure.
commands=(
  "rm -f m1.run && $pack -q --allow-case-clashes -m 1 m1.run corpus"
  "rm -f m2.run && $pack -q --allow-case-clashes -m 2 m2.run corpus"
  "rm -f m3.run && $pack -q --allow-case-clashes -m 3 m3.run corpus"
  "rm -f corpus.zip && zip -q -9 -r corpus.zip corpus"
  "tar -cf - corpus | gzip -6 > corpus.tar.gz"
)
args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
hyperfine --style basic --warmup 1 --runs "$runs" --export-json times.json "${args[@]}" >/dev/null

mean() { jq -r ".results[$1].mean" times.json; }
cpu() { jq -r ".results[$1].user + .results[$1].system" times.json; }
echo
printf '%-18s %12s %9s %9s %9s\n' "" "bytes" "ratio" "seconds" "cpu s"
for i in "${!names[@]}"; do
  size=$(stat -c %s "${outputs[$i]}")
  printf '%-18s %12d %8.2f%% %9.3f %9.3f\n' "${names[$i]}" "$size" \
    "$(awk -v o="$size" -v i="$files_bytes" 'BEGIN {print 100 * o / i}')" "$(mean "$i")" "$(cpu "$i")"
done
m1_size=$(stat -c %s m1.run); m3_size=$(stat -c %s m3.run); zip_size=$(stat -c %s corpus.zip)
echo
echo "input: $files_bytes bytes; ruvedi-pack's output is the whole self-extracting file"
awk -v m1="$(mean 0)" -v m3="$(mean 2)" -v zip="$(mean 3)" -v gz="$(mean 4)" \
    -v m1s="$m1_size" -v m3s="$m3_size" -v zips="$zip_size" 'BEGIN {
  small = (m1s < 18585920) ? "met" : "missed"
  fast = (zip / m1 > 1) ? "met" : "missed"
  printf "-m 1: %d bytes (goal: below 18585920, %s); %.2fx the speed of zip -9 -r (goal: above 1, %s)\n",
         m1s, small, zip / m1, fast
  fast = (gz / m3 >= 3) ? "met" : "missed"
  small = (m3s <= zips) ? "met" : "missed"
  printf "-m 3: %.2fx the speed of tar | gzip -6 (goal: 3 or more, %s); %d bytes against zip -9 -r%s %d (goal: no larger, %s)\n",
         gz / m3, fast, m3s, "\047s", zips, small
}'
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"

echo
for m in 1 2 3; do
  printf 'm%s.run -t: ' "$m"
  "./m$m.run" -t -i | tail -n 1
done
