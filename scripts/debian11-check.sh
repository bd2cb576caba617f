#!/usr/bin/env bash
# Runs a self-extracting file on Debian 11 (glibc 2.31): builds everything,
# packs README.md and docs/, makes a minimal Debian 11 root with debootstrap,
# and inside it (chroot) lists (-l), tests (-t) and extracts (-y) the file,
# then compares what came out with the originals.
#
# Not part of the tests or CI: it downloads Debian 11's packages, from the
# mirror named in DEBIAN_MIRROR or else the first one this machine's apt uses.
# Needs root (debootstrap, chroot). The root is kept in DEBIAN11_ROOT when
# that is set (and reused on a later run), else made in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "debian11-check: needs root (debootstrap, chroot)" >&2; exit 2; }

scripts/setup.sh
if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi

mirror=${DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  # The first active source whose path ends in /debian (not its security archive).
  sources=$(ls /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  mirror=$(cat $sources 2>/dev/null | grep -vE '^\s*#' | grep -oE 'https?://[^ ]+/debian/?( |$)' |
           tr -d ' ' | head -n 1 || true)
fi
[ -n "$mirror" ] || { echo "debian11-check: no Debian mirror found; set DEBIAN_MIRROR" >&2; exit 2; }

echo "building (build/release)..."
cmake --preset release >/dev/null
cmake --build --preset release -j2 >/dev/null

work=$(mktemp -d)
root=${DEBIAN11_ROOT:-$work/root}
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x "$root/bin/sh" ]; then
  echo "debootstrap bullseye from $mirror into $root ..."
  debootstrap --variant=minbase bullseye "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    echo "debian11-check: debootstrap failed (log above)" >&2
    exit 1
  }
fi
echo "the root's C library: $(chroot "$root" /usr/bin/ldd --version | head -n 1)"

build/release/ruvedi-pack -q --comment "Checked on Debian 11." "$work/check.run" README.md docs
rm -rf "$root/tmp/ruvedi-check"
mkdir -p "$root/tmp/ruvedi-check/out"
cp "$work/check.run" "$root/tmp/ruvedi-check/"
mount -t proc proc "$root/proc"

for command in -l -t; do
  echo "=== check.run $command"
  chroot "$root" /tmp/ruvedi-check/check.run "$command"
done
echo "=== check.run -y   (in an empty folder)"
chroot "$root" /bin/sh -c 'cd /tmp/ruvedi-check/out && ../check.run -y'

diff README.md "$root/tmp/ruvedi-check/out/README.md"
diff -r docs "$root/tmp/ruvedi-check/out/docs"
rm -rf "$root/tmp/ruvedi-check"
echo "Debian 11: listed, tested and extracted; README.md and docs/ came back byte for byte"
