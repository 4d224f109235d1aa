# Shared by the scripts of tools/ and bench/: install what is missing, configure and build, and
# the smoke runs of tools/test.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

velora_install() {
  local want missing=()
  while read -r want; do
    want=${want%%#*}; want=${want//[[:space:]]/}
    [ -n "$want" ] || continue
    if ! dpkg-query -W -f='${Status}' "$want" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$want")
    fi
  done < "$TOP/tools/packages.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # Some peers start as system services on install; the tests start their own.
  for svc in ngircd inspircd danted lighttpd; do
    $sudo systemctl stop "$svc" >/dev/null 2>&1 || $sudo service "$svc" stop >/dev/null 2>&1 || true
  done
}

# Parallel jobs of builds and test runs: all cores, or JOBS on a machine shared with other work.
velora_jobs() {
  if [ -n "${JOBS:-}" ]; then
    [[ $JOBS =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a positive number, not '$JOBS'" >&2; return 2; }
    echo "$JOBS"
  else
    nproc
  fi
}

# velora_build TYPE [cmake options]: configures and builds everything into $BUILD_DIR.
velora_build() {
  local type=$1; shift
  USE_BUILD_DIR='' velora_build_targets "$type" all -- "$@"
}

# velora_build_targets TYPE TARGET... [-- CMAKE OPTIONS]: builds the targets in $BUILD_DIR,
# configured as TYPE with the options. With USE_BUILD_DIR set, in that tree instead, as it is
# already configured (tools/test passes its own: Debug with the sanitizers); BUILD_DIR becomes it.
velora_build_targets() {
  local type=$1; shift
  local targets=() jobs
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    targets+=("$1"); shift
  done
  if [ $# -gt 0 ]; then shift; fi
  jobs=$(velora_jobs)
  if [ -n "${USE_BUILD_DIR:-}" ]; then
    if [ ! -f "$USE_BUILD_DIR/CMakeCache.txt" ]; then
      echo "USE_BUILD_DIR=$USE_BUILD_DIR is not a configured build tree" >&2
      return 1
    fi
    BUILD_DIR=$(cd "$USE_BUILD_DIR" && pwd)
  else
    cmake -S "$TOP" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  fi
  cmake --build "$BUILD_DIR" -j "$jobs" --target "${targets[@]}"
}

# velora_smoke NAME PATTERN... -- COMMAND...: runs COMMAND once under NAME in the log, showing
# what it prints; fails unless it succeeds and prints a line matching each PATTERN (extended
# regular expressions), its error output shown then.
velora_smoke() {
  local name=$1; shift
  local patterns=() pattern missing=() rc=0 t0 out err
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    patterns+=("$1"); shift
  done
  shift
  out=$(mktemp)
  err=$(mktemp)
  echo "smoke: $name"
  t0=$(date +%s)
  "$@" >"$out" 2>"$err" || rc=$?
  sed 's/^/  | /' "$out"
  for pattern in "${patterns[@]}"; do
    grep -Eq -- "$pattern" "$out" || missing+=("$pattern")
  done
  if [ $rc -eq 0 ] && [ ${#missing[@]} -eq 0 ]; then
    echo "smoke: $name ok ($(( $(date +%s) - t0 ))s)"
  else
    tail -n 40 "$err" | sed 's/^/  ! /'
    [ $rc -eq 0 ] || echo "smoke: $name FAILED: exit status $rc"
    for pattern in "${missing[@]}"; do
      echo "smoke: $name FAILED: no line matches /$pattern/"
    done
    rc=1
  fi
  rm -f "$out" "$err"
  return $rc
}
