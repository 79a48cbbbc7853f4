# Configures (once) and builds the tree into build/ at the top of the clone, or into
# TALVO_BUILD_DIR when it is set (to keep several builds side by side). Sourced after common.sh;
# scripts/setup must have run.
TALVO_BUILD_DIR=${TALVO_BUILD_DIR:-$TALVO_ROOT/build}

# Compiler cache: beside the dependency cache, outside the clone, shared by every clone and
# worktree of the machine (paths are taken relative to the clone, so their objects match).
export CCACHE_DIR=${CCACHE_DIR:-$TALVO_CACHE/ccache}
export CCACHE_BASEDIR=$TALVO_ROOT
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Precompiled headers are compiled through the cache too; these let it match them.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

talvo_build() {
  local build=$TALVO_BUILD_DIR deps launcher=()
  deps=$(talvo_deps_prefix)
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  if [[ ! -f $build/build.ninja ]] || ! grep -qs "TALVO_DEPS:PATH=$deps\$" "$build/CMakeCache.txt" ||
     { [[ ${#launcher[@]} -gt 0 ]] && ! grep -qs '^CMAKE_CXX_COMPILER_LAUNCHER' "$build/CMakeCache.txt"; }; then
    cmake -S "$TALVO_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$TALVO_ROOT/cmake/mingw-w64-x86_64.cmake" -DTALVO_DEPS="$deps" >/dev/null
  fi
  cmake --build "$build" -j"$(nproc)"
}
