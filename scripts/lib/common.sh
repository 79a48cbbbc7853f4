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

# apt with the package-manager lock waited for, never prompting, but not for ever: another apt
# (an unattended upgrade, a stuck dpkg) can hold the lock for hours, and a build that silently
# waits that long looks like a hang. TALVO_APT_WAIT (seconds, default 900) bounds the whole wait;
# when it runs out the reason is printed and apt's own error stands. apt-get update's lock is not
# covered by DPkg::Lock::Timeout on every apt version, hence the retry loop around it.
apt_quiet() {
  local budget=${TALVO_APT_WAIT:-900} start=$SECONDS left out rc
  while :; do
    left=$((budget - (SECONDS - start)))
    (( left < 1 )) && left=1
    rc=0
    out=$(DEBIAN_FRONTEND=noninteractive run_as_root apt-get -o DPkg::Lock::Timeout="$left" -q "$@" 2>&1) || rc=$?
    if [[ $rc -eq 0 ]]; then printf '%s\n' "$out"; return 0; fi
    if ! grep -qiE 'could not get lock|unable to lock|lock-frontend|is held by process' <<<"$out"; then
      printf '%s\n' "$out" >&2
      return "$rc"
    fi
    if (( SECONDS - start >= budget )); then
      printf '%s\n' "$out" >&2
      say "gave up after ${budget}s: another package manager still holds the apt lock" \
        "($(grep -oiE 'held by process [0-9]+( \([^)]*\))?' <<<"$out" | head -1 || true)); set TALVO_APT_WAIT to wait longer"
      return "$rc"
    fi
    sleep 5
  done
}

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}
