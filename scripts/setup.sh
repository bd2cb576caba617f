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
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
