# Sourced by run.sh and test.sh: the compiler cache that every clone and
# every HOME of this machine shares. It lives outside the clone and outside
# HOME, so a fresh clone with an empty HOME (as CI makes) still finds it; it
# is keyed by the compiler's input, so it cannot hide a missing install step.
# QUILLON_CCACHE_DIR moves it; its size is capped.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  CCACHE_DIR="${QUILLON_CCACHE_DIR:-/var/cache/quillon/ccache}"
  if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [ ! -w "$CCACHE_DIR" ]; then
    if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 &&
       sudo mkdir -p "$CCACHE_DIR" && sudo chown "$(id -u):$(id -g)" "$CCACHE_DIR"; then
      :
    else
      CCACHE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/quillon-ccache"
      mkdir -p "$CCACHE_DIR"
    fi
  fi
  # Clones in other folders share the cached objects. Precompiled headers
  # (the sanitized tree's, written without time stamps) are cached, and so
  # are the sources that use them.
  export CCACHE_DIR CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
  export CCACHE_SLOPPINESS="pch_defines,time_macros"
  # A miss is compiled without a preprocessor run first: the cache keys
  # the object by the headers the compiler lists as it goes (-MD, which
  # every compile here has). With the precompiled headers, preprocessing
  # a source expands all of Qt's headers again.
  export CCACHE_DEPEND=true
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
