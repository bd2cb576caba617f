# Sourced by the benchmark scripts: need_tools COMMAND:PACKAGE... installs,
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
