#!/bin/sh
# Writes a module-definition file that exports LibRaw's classes and C functions from
# talvo-decoder.dll. LibRaw is a static library built without export markers; listing its
# symbols here (read from the archive with nm) exports exactly them and nothing else of ours.
#   libraw_exports.sh NM CXXFILT libraw_r.a OUT.def
set -eu
nm=$1 filt=$2 lib=$3 out=$4
"$nm" -g --defined-only "$lib" | awk 'NF == 3 && $2 ~ /^[A-Z]$/ { print $2, $3 }' | LC_ALL=C sort -u -k2,2 >"$out.syms"
cut -d' ' -f2 "$out.syms" | "$filt" >"$out.names"
{
  echo "EXPORTS"
  paste -d'\t' "$out.syms" "$out.names" |
    awk -F'\t' '$2 ~ /^(LibRaw::|LibRaw_[A-Za-z_]+::|vtable for LibRaw|typeinfo for LibRaw|typeinfo name for LibRaw|libraw_[a-z0-9_]+$)/ {
      split($1, f, " "); print "  " f[2] (f[1] == "T" ? "" : " DATA") }'
} >"$out.tmp"
rm -f "$out.syms" "$out.names"
if cmp -s "$out.tmp" "$out"; then rm -f "$out.tmp"; else mv "$out.tmp" "$out"; fi
