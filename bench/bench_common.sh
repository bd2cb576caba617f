# Sourced by the benchmark scripts. need_tools COMMAND:PACKAGE... installs,
# with apt-get, the Debian package of each command that is not on PATH (a
# bare COMMAND is its own package's name).
need_tools() {
  local missing=() pair command package
  for pair in "$@"; do
    command=${pair%%:*}
    package=${pair#*:}
    command -v "$command" >/dev/null || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing ${missing[*]}..."
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# ratios JSON: each command of a hyperfine JSON export, its mean time and that
# mean over the first command's.
ratios() {
  python3 - "$1" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["mean"]
for r in results:
    print(f"  {r['mean'] * 1000:9.1f} ms  {r['mean'] / base:5.2f}x  {r['command']}")
PY
}
