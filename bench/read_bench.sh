#!/usr/bin/env bash
# read_bench.sh [BUILD_DIR] [RUNS]
#
# Times the extractor's read path against the usual tools on the benchmark
# corpus (bench/make_corpus.sh): the corpus packed with `ruvedi-pack -m 1`,
# and the same tree as a gzip -6 tar and a zip (deflate, level 6).
#   test:    the self-extracting file's -t (every entry decoded, CRCs checked,
#            nothing written) against libdeflate-gunzip, gzip -d (both to
#            /dev/null) and unzip -t
#   extract: its -y into an empty folder against tar xzf and unzip
# Each group is one hyperfine run, so all its commands meet the same machine
# state; the ratios printed are the other tool's mean time over the
# extractor's (above 1.0: the extractor is faster). Then the peak resident
# memory of -t and -y, and the stub's size.
#
# Installs hyperfine, libdeflate-tools, zip, unzip and openssl with apt-get when missing.
# BUILD_DIR defaults to build/release; RUNS (default 5) is hyperfine's --runs.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}
pack=$build/ruvedi-pack
[ -x "$pack" ] || { echo "no $pack: build first" >&2; exit 1; }

. "$root/bench/bench_common.sh"
need_tools hyperfine libdeflate-gunzip:libdeflate-tools zip unzip openssl  # openssl: the corpus's random part

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the corpus..."
bash "$root/bench/make_corpus.sh" "$work/corpus" | sed 's/^/  /'
tar --sort=name --mtime=@1704067200 --owner=0 --group=0 --numeric-owner \
    -C "$work/corpus" -cf "$work/corpus.tar" .
gzip -6 -c "$work/corpus.tar" > "$work/corpus.tar.gz"
(cd "$work/corpus" && zip -q -6 -r "$work/corpus.zip" .)
"$pack" -q --allow-case-clashes -m 1 "$work/corpus.run" "$work/corpus"
run=$work/corpus.run
out=$work/out

echo
echo "test (times, and each over the extractor's -t):"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$work/test.json" \
    "$run -t" \
    "libdeflate-gunzip -c $work/corpus.tar.gz" \
    "gzip -dc $work/corpus.tar.gz" \
    "unzip -tq $work/corpus.zip" >/dev/null
ratios "$work/test.json"

echo
echo "extract into an empty folder (times, and each over the extractor's -y):"
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/extract.json" \
    --prepare "rm -rf $out && mkdir $out" \
    "cd $out && $run -y" \
    "tar xzf $work/corpus.tar.gz -C $out" \
    "unzip -q $work/corpus.zip -d $out" >/dev/null
ratios "$work/extract.json"

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo
rm -rf "$out" && mkdir "$out"
echo "peak RSS: -t $(peak_kb "$run" -t) KB, -y $(cd "$out" && peak_kb "$run" -y) KB"
echo "stub: $(stat -c %s "$build/ruvedi") bytes"
