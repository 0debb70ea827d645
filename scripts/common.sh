# Shared by the setup and build scripts (sourced, not run): where the cache
# lives, messages, steps that keep a log, and running as root.

# What a setup run does, as one line: the scripts setup runs (every build
# step's among them) and its settings. A finished run writes it to its stamp
# in the cache, setup-PROFILE.stamp.
setup_key() {
  { cat "$here/scripts/setup" "$here/scripts/common.sh" "$here"/scripts/build-* "$here"/scripts/*deb-src*
    echo "skip-fuzz=${KESTREL_SKIP_FUZZ_DEPS:-0} bench=${KESTREL_BENCH:-0}"
  } | sha256sum | cut -d' ' -f1
}

# True when the cache directory $1 holds a finished setup run of these
# scripts (any profile: the demo's or the full one).
complete_cache() {
  local stamp key
  key=$(setup_key)
  for stamp in "$1"/setup-demo.stamp "$1"/setup-full.stamp; do
    [ -r "$stamp" ] && [ "$(cat "$stamp")" = "$key" ] && return 0
  done
  return 1
}

# The libFLAC builds and setup's log and stamp: KESTREL_CACHE, else
# /var/cache/kestrel where this user may write there, else the user's own
# cache directory, unless that holds no finished setup and
# /var/cache/kestrel does (root set it up): then that one, as it is.
kestrel_cache_dir() {
  local own=${XDG_CACHE_HOME:-$HOME/.cache}/kestrel
  if [ -n "${KESTREL_CACHE:-}" ]; then
    printf '%s\n' "$KESTREL_CACHE"
  elif [ -w /var/cache/kestrel ] || { [ ! -e /var/cache/kestrel ] && [ -w /var/cache ]; }; then
    printf '%s\n' /var/cache/kestrel
  elif ! complete_cache "$own" && complete_cache /var/cache/kestrel; then
    printf '%s\n' /var/cache/kestrel
  else
    printf '%s\n' "$own"
  fi
}

cache=$(kestrel_cache_dir)
# setup gives each of its build chains a log of its own.
log=${KESTREL_SETUP_LOG:-$cache/setup.log}
[ -d "$cache" ] || mkdir -p "$cache"

say() { printf 'setup: %s\n' "$*"; }

# KESTREL_JOBS caps the parallel work the scripts start, builds and test
# runs together (default: the number of processors). A build run through
# cmake takes no more than the cap, nor more than CMAKE_BUILD_PARALLEL_LEVEL
# when that is lower; setup shares the cap among its chains.
if [ -z "${KESTREL_JOBS:-}" ]; then
  KESTREL_JOBS=$(nproc)
elif ! [ "$KESTREL_JOBS" -ge 1 ] 2>/dev/null; then
  echo "KESTREL_JOBS must be a whole number of 1 or more, not '$KESTREL_JOBS'" >&2
  exit 2
fi
export KESTREL_JOBS
if ! [ "${CMAKE_BUILD_PARALLEL_LEVEL:-0}" -ge 1 ] 2>/dev/null || [ "$CMAKE_BUILD_PARALLEL_LEVEL" -gt "$KESTREL_JOBS" ]; then
  export CMAKE_BUILD_PARALLEL_LEVEL=$KESTREL_JOBS
fi

# True when this user is root or has sudo.
can_be_root() { [ "$(id -u)" = 0 ] || command -v sudo >/dev/null 2>&1; }

# Ends setup with the one sentence that says what is needed, unless this
# user is root or has sudo.
need_root() {
  can_be_root && return 0
  say "$1 needs root: run $here/scripts/setup as root, or install sudo and allow $(id -un) to use it" >&2
  exit 1
}

# Runs a command as root: directly, or through sudo for another user.
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# step WHAT COMMAND...: runs COMMAND with its output appended to the log; on
# failure says what failed, the last lines of the log and where it is.
step() {
  local what=$1
  shift
  printf '\n== %s: %s\n' "$(date -u +%FT%TZ)" "$what" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    say "$what failed; the last lines of $log:" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}
