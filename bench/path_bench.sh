#!/usr/bin/env bash
# path_bench.sh [BUILD_DIR] [RUNS]
#
# Times how the extractor finds its way to each entry's folder, as ratios in
# one run (each group is one hyperfine run, so its commands meet the same
# machine state):
#   deep:        65,535 empty files in one folder 248 levels deep, which
#                exists, extracted through a destination that is a symbolic
#                link to it, over the same through the folder itself (the
#                goal: at most 2x);
#   alternating: empty files alternating between two folders of a
#                destination that holds 20,000 other names, twice as many
#                entries over the base count (linear: about 2x).
# Then the system calls of a typical tree (3,000 files in 151 folders),
# counted by strace -c -f: into an empty folder, into its folders (there,
# empty), and over every file.
#
# STUB=FILE times another stub (an older build, say) instead of the built
# one; DEEP_FILES (65535) and ALT_ENTRIES (5000, the base count) change the
# sizes. Installs hyperfine and strace with apt-get when missing.
# BUILD_DIR defaults to build/release; RUNS (default 3) is hyperfine's --runs.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-3}
stub=${STUB:-$build/ruvedi}
deep_files=${DEEP_FILES:-65535}
alt_entries=${ALT_ENTRIES:-5000}
list_archive=$build/bench/list_archive
pack=$build/ruvedi-pack
for program in "$stub" "$list_archive" "$pack"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
done

. "$root/bench/bench_common.sh"
need_tools hyperfine strace python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# program NAME < NAMES: a self-extracting file of empty entries, in the
# order given (the stub is longer than the 14,000 bytes the packer pads to).
program() {
  "$list_archive" "$work/$1.arc"
  cat "$stub" "$work/$1.arc" > "$work/$1.run"
  chmod +x "$work/$1.run"
}

echo "stub: $stub ($(stat -c %s "$stub") bytes)"

# ---- deep: one folder 248 levels down, directly and through a link ----------
chain=$(printf 'd/%.0s' $(seq 248))
awk -v n="$deep_files" -v chain="$chain" 'BEGIN { for (i = 0; i < n; i++) printf "%sF%05d\n", chain, i }' |
  program deep
out=$work/deep
echo
echo "deep: $deep_files files in an existing folder 248 levels deep (each over the direct one):"
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/deep.json" \
    --prepare "rm -rf $out && mkdir -p $out/R/$chain && ln -s R $out/L" \
    "cd $out && $work/deep.run -xyi R/" \
    "cd $out && $work/deep.run -xyi L/" >/dev/null
ratios "$work/deep.json"

# ---- alternating between two folders of a 20,000-name destination -----------
for count in "$alt_entries" $((alt_entries * 2)); do
  awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "%s/E%06d\n", i % 2 ? "B" : "A", i }' | program "alt$count"
done
out=$work/alt
mkdir -p "$out/D"
(cd "$out/D" && for ((i = 0; i < 20000; i++)); do : > "N$i"; done)
echo
echo "alternating: entries alternating between two folders of a 20,000-name destination (each over the first):"
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/alt.json" \
    --prepare "rm -rf $out/D/A $out/D/B && mkdir $out/D/A $out/D/B" \
    "cd $out && $work/alt$alt_entries.run -xyi D/" \
    "cd $out && $work/alt$((alt_entries * 2)).run -xyi D/" >/dev/null
ratios "$work/alt.json"

# ---- system calls of a typical tree ------------------------------------------
tree=$work/tree/tree
for ((f = 0; f < 150; f++)); do
  mkdir -p "$tree/f$f"
  for ((i = 0; i < 20; i++)); do printf 'file %d of folder %d\n' "$i" "$f" > "$tree/f$f/n$i.txt"; done
done
"$pack" -q -m 0 --stub "$stub" "$work/tree.run" "$tree"
calls() {  # calls FOLDER: the system calls of one extraction into FOLDER
  (cd "$1" && strace -c -f -o "$work/strace.txt" "$work/tree.run" -xyi >/dev/null)
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}
out=$work/typical
echo
echo "system calls, 3,000 files in 151 folders:"
rm -rf "$out" && mkdir "$out"
echo "  into an empty folder:  $(calls "$out")"
find "$out" -type f -delete
echo "  its folders there:     $(calls "$out")"
echo "  over every file:       $(calls "$out")"
