# Shared by the scripts in scripts/: paths, the dependency cache and the package check.
# Sourced, never run.

TALVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
TALVO_CACHE=${TALVO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talvo-view}

# Debian packages the build and the tests need. The optional tools (xdotool, imagemagick) are
# for looking at windows by hand and are installed too, so a newcomer has them.
TALVO_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools libz-mingw-w64-dev
  cmake ninja-build ccache googletest dpkg-dev ca-certificates g++ clang libclang-rt-dev
  wine wine64 xvfb xauth fonts-noto-cjk fonts-liberation
  python3 openssl imagemagick x11-apps xdotool
)

say() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }
die() { say "error: $*"; exit 1; }

# The recipe of the Windows dependencies; its hash names the cache folder, so changing the recipe
# builds a new folder and leaves older ones alone.
talvo_deps_hash() {
  cat "$TALVO_ROOT/scripts/deps/build-win-deps.sh" "$TALVO_ROOT/cmake/mingw-w64-x86_64.cmake" |
    sha256sum | cut -c1-16
}
talvo_deps_prefix() { echo "$TALVO_CACHE/deps-$(talvo_deps_hash)"; }

run_as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo -n "$@"; fi
}

# apt with the dpkg lock waited for, never prompting. apt-get update's own lock is not covered by
# DPkg::Lock::Timeout on every apt version, hence the retry loop around it.
apt_quiet() {
  local i
  for i in $(seq 1 60); do
    if DEBIAN_FRONTEND=noninteractive run_as_root apt-get -o DPkg::Lock::Timeout=600 -q "$@"; then return 0; fi
    sleep 5
  done
  return 1
}

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}
