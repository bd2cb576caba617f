#!/bin/sh
# The wine prefix of a test run (tests/CMakeLists.txt: the Wine fixture).
#   wine_prefix.sh start WINE PREFIX   makes a new prefix and starts a wine
#                                      server that stays up between tests
#   wine_prefix.sh stop WINE PREFIX    ends the server, removes the prefix
# A new prefix takes some seconds to make, once; afterwards each program
# started under wine takes a fraction of a second. The server ends by itself
# 30 seconds after the last program, should the stop never come.
set -eu
action=$1 wine=$2 prefix=$3
if [ -z "$wine" ]; then
  echo "no wine: scripts/setup.sh installs it" >&2
  exit 1
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
server=$(dirname "$(readlink -f "$wine")")/wineserver
[ -x "$server" ] || server=wineserver
case "$action" in
  start)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # Nothing that stays up may hold this script's output open: the test
    # run would wait for it.
    "$server" -p30 </dev/null >/dev/null 2>&1
    "$wine" wineboot --init </dev/null >/dev/null 2>&1
    echo "wine prefix ready: $prefix"
    ;;
  stop)
    "$server" -k 2>/dev/null || true
    rm -rf "$prefix"
    ;;
esac
