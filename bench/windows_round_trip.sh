#!/usr/bin/env bash
# windows_round_trip.sh [BUILD_DIR]
#
# The benchmark corpus (bench/make_corpus.sh) through the stub for Windows:
# packed with ruvedi-pack --target windows, extracted under wine into an empty
# folder, and compared with the corpus: every file's bytes, the tree's names,
# and every file's and folder's modification time in the 100 ns steps that
# Windows keeps. Names that differ only in case are one name on Windows, and
# are checked apart (see below). Prints the pack and extraction times and
# what differs; exits 0 when nothing does. Permission bits are not compared:
# Windows keeps none.
#
# wine runs in a prefix of its own, made in a temporary folder and removed at
# the end, as is everything else. BUILD_DIR defaults to build/release; build
# it first (cmake --preset release && cmake --build --preset release).
# scripts/setup.sh installs wine.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
pack=$build/ruvedi-pack
[ -x "$pack" ] || { echo "no $pack: build first" >&2; exit 1; }
wine=$(command -v wine || command -v wine64) || { echo "no wine: scripts/setup.sh installs it" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
server=$(dirname "$(readlink -f "$wine")")/wineserver
[ -x "$server" ] || server=wineserver
trap '"$server" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "making the corpus..."
bash "$root/bench/make_corpus.sh" "$work/corpus" | sed 's/^/  /'
echo "making a wine prefix..."
"$wine" wineboot --init </dev/null >/dev/null 2>&1

# Each line: a path below the folder, its kind, and its modification time in
# whole 100 ns steps since the epoch (the digits of %T@ cut after seven); the
# names in $work/clashes (below) left out.
tree_of() {
  (cd "$1" && find . -mindepth 1 -printf '%P %y %T@\n' | sed -E 's/\.([0-9]{7})[0-9]*$/.\1/' | sort |
    grep -v -i -F -f <(sed 's/$/ f /' "$work/clashes"))
}
# The names found in folder $1 whose letters, in lower case, are $2.
spellings_of() { (cd "$1" && find . -mindepth 1 -printf '%P\n' | awk -v l="$2" 'tolower($0) == l'); }

start=$(date +%s.%N)
"$pack" -q --allow-case-clashes --target windows -m 3 "$work/corpus.exe" -C "$work" corpus
packed=$(date +%s.%N)
mkdir "$work/out"
(cd "$work/out" && "$wine" "$work/corpus.exe" -y -i </dev/null >"$work/extract.log")
extracted=$(date +%s.%N)
awk -v size="$(stat -c %s "$work/corpus.exe")" -v a="$start" -v b="$packed" -v c="$extracted" \
  'BEGIN { printf "packed: %s bytes in %.1f s; extracted under wine in %.1f s\n", size, b - a, c - b }'
tail -n 1 "$work/extract.log"

# Names that differ only in the case of their letters (the corpus's Linux
# headers have some) are one name on Windows: the one extracted last stands
# there (-y). Each such group is left out of the comparisons below, and its
# file must hold the bytes of one of its names.
status=0
(cd "$work/corpus" && find . -mindepth 1 -printf '%P\n' | tr 'A-Z' 'a-z' | sort | uniq -d) >"$work/clashes"
excluded=()
clashes=0
while IFS= read -r lower; do
  clashes=$((clashes + 1))
  extracted=$(spellings_of "$work/out/corpus" "$lower")
  matched=0
  while IFS= read -r name; do
    excluded+=(--exclude="$(basename "$name")")
    [ -n "$extracted" ] && cmp -s "$work/corpus/$name" "$work/out/corpus/$extracted" && matched=1
  done < <(spellings_of "$work/corpus" "$lower")
  [ $matched -eq 1 ] || { echo "no name of $lower holds what was extracted there"; status=1; }
done <"$work/clashes"
echo "$clashes names differ from another only in case: one file stands for each"
if ! diff -r "${excluded[@]}" "$work/corpus" "$work/out/corpus" >"$work/bytes.diff"; then
  echo "bytes or names differ:"; head -n 20 "$work/bytes.diff"; status=1
fi
if ! diff <(tree_of "$work/corpus") <(tree_of "$work/out/corpus") >"$work/times.diff"; then
  echo "kinds or times differ (< corpus, > extracted):"; head -n 20 "$work/times.diff"; status=1
fi
[ $status -eq 0 ] && echo "the same: $(tree_of "$work/corpus" | wc -l) files and folders, bytes and times"
exit $status
