#!/usr/bin/env bash
# The Debian package as a user gets it. cpack builds it from this build tree
# into a temporary folder, dpkg-deb -x unpacks it there (nothing is installed
# on the machine), and then:
#   - the package holds exactly the program, both manual pages and the guide;
#   - the manual pages render without a warning;
#   - the unpacked ruvedi-pack packs a small tree, and the self-extracting file
#     it makes gives the tree back, byte for byte, with its empty folder.
# Usage: deb_package_test.sh CPACK BUILD_DIR. Exit 77 (skipped) without dpkg-deb.
set -euo pipefail
cpack=$1
build=$2

if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is missing (scripts/setup.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

if ! (cd "$build" && "$cpack" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
fi
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, found ${debs[*]}"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package Architecture)" = "Package: ruvedi
Architecture: amd64" ] || fail "control fields: $(dpkg-deb -f "$deb" Package Architecture)"

root=$work/root
dpkg-deb -x "$deb" "$root"
expected="./usr/bin/ruvedi-pack
./usr/share/doc/ruvedi/README.md
./usr/share/doc/ruvedi/usage.md
./usr/share/man/man1/ruvedi-pack.1.gz
./usr/share/man/man1/ruvedi.1.gz"
contents=$(cd "$root" && find . -type f | LC_ALL=C sort)
[ "$contents" = "$expected" ] || fail "package contents:
$contents"

if command -v groff >/dev/null; then
  for page in ruvedi-pack ruvedi; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  done
fi

packer=$root/usr/bin/ruvedi-pack
[ "$("$packer" --version)" = "ruvedi-pack 1.0.0" ] || fail "--version"

# A small tree: text, binary bytes, a read-only file, an empty folder.
mkdir -p "$work/src/kit/docs" "$work/src/kit/empty"
printf 'Hello\nworld\n' >"$work/src/kit/README"
printf '\000\001\002\377binary' >"$work/src/kit/docs/data.bin"
printf 'keep\n' >"$work/src/kit/docs/locked.txt"
chmod a-w "$work/src/kit/docs/locked.txt"
out=$("$packer" -q -C "$work/src" "$work/kit.run" kit 2>&1) || fail "packing: $out"
[ -z "$out" ] || fail "-q printed: $out"

mkdir "$work/out"
(cd "$work/out" && "$work/kit.run" -y >"$work/extract.log") || { cat "$work/extract.log"; fail "extracting"; }
diff -r "$work/src/kit" "$work/out/kit" || fail "the extracted tree differs"
[ -d "$work/out/kit/empty" ] || fail "the empty folder is missing"
[ "$(stat -c %a "$work/out/kit/docs/locked.txt")" = 444 ] || fail "locked.txt is not read-only"
echo "ok: $(basename "$deb")"
