#!/usr/bin/env bash
# qemu_read_bench.sh [BUILD_DIR] [RUNS]
#
# Times the test command (-t: every entry decoded, CRCs checked, nothing
# written) of both stubs on the benchmark corpus (bench/make_corpus.sh),
# packed with `ruvedi-pack -m 1 --target MACHINE`, against Debian's
# libdeflate-gunzip of the same machine on the corpus as a gzip -6 tar:
#   x86_64:  both programs run natively;
#   aarch64: both run under qemu-aarch64 (user-mode emulation), the
#            libdeflate-gunzip of Debian's arm64 packages (libdeflate-tools,
#            libdeflate0 and libc6 for arm64, fetched with apt-get into a
#            temporary folder, not installed).
# qemu translates each arm64 instruction into host code, so its times say how
# the two programs compare under the same emulator, not how fast either is on
# real arm64 hardware. Each group is one hyperfine run; the ratio printed is
# libdeflate-gunzip's mean time over the stub's (above 1.0: the stub is faster).
#
# Not run by CI. Installs hyperfine, libdeflate-tools and openssl with apt-get
# when missing (qemu-user-static comes with scripts/setup.sh). BUILD_DIR
# defaults to build/release; RUNS (default 5) is hyperfine's --runs.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}
pack=$build/ruvedi-pack
[ -x "$pack" ] || { echo "no $pack: build first" >&2; exit 1; }
[ "$(uname -m)" = x86_64 ] || { echo "this benchmark runs on an x86-64 machine" >&2; exit 1; }
qemu=$(command -v qemu-aarch64-static || command -v qemu-aarch64 || true)
[ -n "$qemu" ] || { echo "no qemu-aarch64: run scripts/setup.sh" >&2; exit 1; }

. "$root/bench/bench_common.sh"
need_tools hyperfine libdeflate-gunzip:libdeflate-tools openssl  # openssl: the corpus's random part

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian's arm64 libdeflate-gunzip and the C library it loads, unpacked into
# $work/arm64, through a private apt state: the machine's own apt setup and
# dpkg architectures stay as they are.
echo "fetching Debian's arm64 libdeflate-gunzip..."
apt_state=$work/apt
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$work/debs" "$work/arm64"
apt_arm64=(-o APT::Architecture=arm64 -o APT::Architectures::=arm64 -o "Dir::State::Lists=$apt_state/lists"
           -o "Dir::Cache=$apt_state/cache" -o Dir::State::Status=/dev/null)
apt-get "${apt_arm64[@]}" update -qq
(cd "$work/debs" && apt-get "${apt_arm64[@]}" download libdeflate-tools:arm64 libdeflate0:arm64 libc6:arm64 \
    2>&1 | grep -v unsandboxed || true)
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/arm64"; done
arm64_gunzip=("$qemu" -L "$work/arm64" "$work/arm64/usr/bin/libdeflate-gunzip")

echo "making the corpus..."
bash "$root/bench/make_corpus.sh" "$work/corpus" | sed 's/^/  /'
tar --sort=name --mtime=@1704067200 --owner=0 --group=0 --numeric-owner \
    -C "$work/corpus" -cf "$work/corpus.tar" .
gzip -6 -c "$work/corpus.tar" > "$work/corpus.tar.gz"
for machine in x86_64 aarch64; do
  "$pack" -q --allow-case-clashes -m 1 --target "$machine" "$work/corpus-$machine.run" "$work/corpus"
done
# Both decode the corpus right: the same listing of CRCs, and gunzip's bytes.
"${arm64_gunzip[@]}" -c "$work/corpus.tar.gz" | cmp - "$work/corpus.tar"
"$qemu" "$work/corpus-aarch64.run" -t | tail -1 | sed 's/^/  aarch64 stub under qemu: /'

# ratio JSON: libdeflate-gunzip's mean over the stub's.
ratio() {
  python3 - "$1" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print(f"  {r['mean'] * 1000:8.1f} ms  {r['command']}")
print(f"  libdeflate-gunzip / stub: {results[1]['mean'] / results[0]['mean']:.2f}")
PY
}

echo
echo "x86_64, native:"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$work/x86_64.json" \
    "$work/corpus-x86_64.run -t" \
    "libdeflate-gunzip -c $work/corpus.tar.gz" >/dev/null
ratio "$work/x86_64.json"

echo
echo "aarch64, under $(basename "$qemu") (emulated: no real arm64 hardware):"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$work/aarch64.json" \
    "$qemu $work/corpus-aarch64.run -t" \
    "${arm64_gunzip[*]} -c $work/corpus.tar.gz" >/dev/null
ratio "$work/aarch64.json"

echo
echo "stubs: x86_64 $(stat -c %s "$build/ruvedi") bytes, aarch64 $(stat -c %s "$build/aarch64/ruvedi") bytes"
