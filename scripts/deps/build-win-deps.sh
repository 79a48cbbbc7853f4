#!/usr/bin/env bash
# Builds the Windows dependencies into PREFIX (its first argument), for x86_64-w64-mingw32:
#   PREFIX/vips/{include,lib,bin}  libvips with GLib/GObject: the prebuilt DLL, its import library,
#                                  headers, and libvips-cpp.a (the C++ interface built with our g++;
#                                  the C++ DLL that comes with libvips is MSVC-built and unusable here)
#   PREFIX/{include,lib}           LibRaw, Exiv2 and expat, static
#   PREFIX/wine-shims              DLLs that only a Wine 8 test prefix needs (never shipped)
#   PREFIX/.complete               written last; its presence means the folder is whole
# Sources: the npm registry (libvips) and Debian's source packages (the others), pinned below.
# Called by scripts/setup, which has installed the packages this needs.
set -euo pipefail
PREFIX=$1
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

VIPS_NPM=1.3.3                         # @img/sharp-libvips-win32-x64 and -dev, the same version
LIBRAW_V=0.20.2-2.1+deb12u1
EXIV2_V=0.27.6-1
EXPAT_V=2.5.0-1+deb12u2

CC=x86_64-w64-mingw32-gcc-posix
CXX=x86_64-w64-mingw32-g++-posix
AR=x86_64-w64-mingw32-ar
J=$(nproc)
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
t0=$SECONDS
lap() { echo "[deps $((SECONDS - t0))s] $*" >&2; }

rm -rf "$PREFIX"
mkdir -p "$PREFIX"/vips/{lib,bin} "$PREFIX"/{include,lib,wine-shims}

# --- libvips, prebuilt, from npm -------------------------------------------------------------
(cd "$W" && npm pack --silent "@img/sharp-libvips-win32-x64@$VIPS_NPM" "@img/sharp-libvips-dev@$VIPS_NPM" >/dev/null)
mkdir -p "$W/vwin" "$W/vdev"
tar xzf "$W/img-sharp-libvips-win32-x64-$VIPS_NPM.tgz" -C "$W/vwin"
tar xzf "$W/img-sharp-libvips-dev-$VIPS_NPM.tgz" -C "$W/vdev"
cp -r "$W/vdev/package/include" "$PREFIX/vips/"
cp -r "$W/vwin/package/lib/glib-2.0" "$PREFIX/vips/lib/"       # the Windows glibconfig.h
cp "$W/vwin/package/lib/libvips.lib" "$PREFIX/vips/lib/"
cp "$W/vwin/package/lib/libvips-42.dll" "$PREFIX/vips/bin/"
VINC=(-I"$PREFIX/vips/include" -I"$PREFIX/vips/include/glib-2.0" -I"$PREFIX/vips/lib/glib-2.0/include")
# vips-operators.cpp is #included by VImage.cpp.
pids=()
for f in VConnection VError VImage VInterpolate VRegion; do
  $CXX -std=c++17 -O2 "${VINC[@]}" -c "$W/vdev/package/cplusplus/$f.cpp" -o "$W/$f.o" & pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
$AR rcs "$PREFIX/vips/lib/libvips-cpp.a" "$W"/V*.o
lap "libvips $VIPS_NPM and its C++ interface"

# --- Debian sources --------------------------------------------------------------------------
(cd "$W" && apt-get source -qq -t bookworm "libraw=$LIBRAW_V" "exiv2=$EXIV2_V" "expat=$EXPAT_V" >/dev/null 2>&1)
lap "source packages"

# --- LibRaw: the object list of its Makefile.mingw; thread-safe, static, wide-character paths ---
LR=$(echo "$W"/libraw-0.20.2)
mkdir -p "$W/lro"
awk '/^LIB_OBJECTS/,/^$/' "$LR/Makefile.mingw" | grep -o 'object/[a-z0-9_]*\.o' |
  sed 's#object/##;s#\.o$##' | while read -r o; do find "$LR/src" -name "$o.cpp"; done |
  xargs -P"$J" -I{} sh -c "$CXX -std=gnu++14 -O2 -w -I$LR -DLIBRAW_NODLL -DLIBRAW_WIN32_UNICODEPATHS -c {} -o $W/lro/\$(basename {} .cpp).o"
$AR rcs "$PREFIX/lib/libraw_r.a" "$W"/lro/*.o
cp -r "$LR/libraw" "$PREFIX/include/"
lap "LibRaw"

# --- expat (Exiv2's XMP support) and Exiv2, static ---------------------------------------------
CM=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_CROSSCOMPILING_EMULATOR=)
cmake -S "$W/expat-2.5.0/expat" -B "$W/b-expat" "${CM[@]}" -DEXPAT_SHARED_LIBS=OFF \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF >/dev/null
# Debian's security patches test XML_DTD == 1; expat's CMake writes an empty define.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$W/b-expat/expat_config.h"
ninja -C "$W/b-expat" install >/dev/null
cmake -S "$W/exiv2-0.27.6" -B "$W/b-exiv2" "${CM[@]}" -DBUILD_SHARED_LIBS=OFF -DEXIV2_ENABLE_XMP=ON \
  -DEXIV2_ENABLE_BMFF=ON -DEXIV2_ENABLE_NLS=OFF -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF \
  -DEXIV2_BUILD_UNIT_TESTS=OFF -DEXIV2_BUILD_DOC=OFF -DEXIV2_ENABLE_WIN_UNICODE=OFF \
  -DCMAKE_CXX_FLAGS=-DXML_STATIC \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
  -DEXPAT_LIBRARY="$PREFIX/lib/libexpat.a" -DEXPAT_INCLUDE_DIR="$PREFIX/include" >"$W/exiv2-cmake.log" 2>&1 ||
  { cat "$W/exiv2-cmake.log" >&2; exit 1; }
ninja -C "$W/b-exiv2" install >/dev/null
lap "expat and Exiv2"

# --- Wine 8 has no bcryptprimitives.dll, which libvips-42.dll imports (ProcessPrng). Windows 10
# and later have it; this stand-in is copied into test prefixes only. ---------------------------
cat >"$W/bcp.c" <<'C'
#include <windows.h>
#include <ntsecapi.h>
__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) { return RtlGenRandom(data, (ULONG)size); }
C
printf 'LIBRARY bcryptprimitives.dll\nEXPORTS\nProcessPrng\n' >"$W/bcp.def"
$CC -O2 -shared -s -static -o "$PREFIX/wine-shims/bcryptprimitives.dll" "$W/bcp.c" "$W/bcp.def" -ladvapi32

date -u +%FT%TZ >"$PREFIX/.complete"
lap "done: $PREFIX"
