# Shared by scripts/run and scripts/test: paths and the configure+build step.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build/dev}

zelvo_build() {  # zelvo_build DIR PRESET [cmake --build options, e.g. --target T]
  local dir=$1 preset=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake --preset "$preset" -S "$ROOT" -B "$dir" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)" "$@"
}

zelvo_free_port() {  # prints a loopback TCP port nobody listens on
  local p
  while :; do
    p=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
}
