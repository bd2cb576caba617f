#!/usr/bin/env bash
# Installs what the build needs, with apt-get, when it is missing.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v gzip >/dev/null || need+=(gzip)
command -v dpkg-deb >/dev/null || need+=(dpkg)   # the package test unpacks the .deb
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# Every build makes the stub of each machine: the other machine's with Debian's
# cross compiler, whose tests run it under qemu-user (static, so that it also
# runs in an empty root folder).
case "$(uname -m)" in
  x86_64) other=aarch64; other_package=g++-aarch64-linux-gnu ;;
  aarch64) other=x86_64; other_package=g++-x86-64-linux-gnu ;;
  *) echo "setup.sh: no stub is built on $(uname -m) yet (docs/porting.md)" >&2; exit 1 ;;
esac
command -v "$other-linux-gnu-g++" >/dev/null || need+=("$other_package")
command -v "qemu-$other-static" >/dev/null || need+=(qemu-user-static)
# The Windows stub: Debian's mingw-w64 cross compiler, and wine for its tests
# (wine64 runs 64-bit Windows programs; the wine package gives the command
# that starts them).
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64)
command -v wine >/dev/null || need+=(wine)
[ -e /usr/lib/wine/wine64 ] || need+=(wine64)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
