#!/usr/bin/env bash
# Builds everything and runs every test (ctest), once for each preset named on
# the command line; `release` when none is. CI runs `scripts/test.sh release
# asan`: the whole suite a second time with the address and undefined-behaviour
# sanitizers (the stub itself is always built for size, without them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release)
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
