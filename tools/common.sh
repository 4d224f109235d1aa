# Shared by tools/run and tools/test: install what is missing, then configure and build.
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

# velora_build TYPE [cmake options]: configures and builds into $BUILD_DIR.
velora_build() {
  local type=$1; shift
  local jobs
  jobs=$(velora_jobs)
  cmake -S "$TOP" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$jobs"
}
