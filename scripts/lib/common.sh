# Shared by scripts/run and scripts/test: paths and the configure+build step.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build/dev}

# Compiles go through ccache when it is there. Paths inside the checkout count
# relative to it and the working folder is left out of the key, so another
# checkout of the same sources (a CI run's, say) finds the objects again.
ZELVO_LAUNCHER=()
if command -v ccache >/dev/null; then
  ZELVO_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
fi

zelvo_build() {  # zelvo_build DIR PRESET [cmake --build options, e.g. --target T]
  local dir=$1 preset=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake --preset "$preset" -S "$ROOT" -B "$dir" "${ZELVO_LAUNCHER[@]}" >/dev/null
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
