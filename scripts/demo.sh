#!/usr/bin/env bash
# The whole cycle in one command: builds everything, packs this README and the
# user guide into a self-extracting file in a temporary folder, and runs it:
# a listing (-l), a test (-t) and an extraction (-y) into an empty folder,
# then compares what came out with the originals.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "building everything in build/release (a few minutes the first time)..."
cmake --preset release >/dev/null
log=build/release/demo-build.log
cmake --build --preset release >"$log" 2>&1 || { cat "$log"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sfx=$work/ruvedi-docs.run

step() { printf '\n=== %s\n' "$*"; }

step "ruvedi-pack -v ... $sfx README.md docs"
build/release/ruvedi-pack -v --comment "The RUVEDI README and user guide." "$sfx" README.md docs

step "ruvedi-docs.run -l"
"$sfx" -l

step "ruvedi-docs.run -t"
"$sfx" -t

step "ruvedi-docs.run -y   (in an empty folder)"
mkdir "$work/out"
(cd "$work/out" && "$sfx" -y)

step "comparing the extracted files with the originals"
diff README.md "$work/out/README.md"
diff -r docs "$work/out/docs"
echo "identical: README.md and docs/ came back byte for byte"
