# Configures (once) and builds the tree into build/ at the top of the clone, or into
# TALVO_BUILD_DIR when it is set (to keep several builds side by side). Sourced after common.sh;
# scripts/setup must have run.
TALVO_BUILD_DIR=${TALVO_BUILD_DIR:-$TALVO_ROOT/build}

talvo_build() {
  local build=$TALVO_BUILD_DIR deps
  deps=$(talvo_deps_prefix)
  if [[ ! -f $build/build.ninja ]] || ! grep -qs "TALVO_DEPS:PATH=$deps\$" "$build/CMakeCache.txt"; then
    cmake -S "$TALVO_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$TALVO_ROOT/cmake/mingw-w64-x86_64.cmake" -DTALVO_DEPS="$deps" >/dev/null
  fi
  cmake --build "$build" -j"$(nproc)"
}
