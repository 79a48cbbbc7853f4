#!/bin/sh
# Runs a Windows program under Wine with quiet, prompt-free defaults: no debugger dialog on a
# crash (the process exits non-zero at once), no Mono or Gecko installers, no menu entries.
# WINEPREFIX and DISPLAY come from the caller. A failing exit code is also printed, so a test that
# ends without a word of its own still says how it ended.
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d}"
export WINEDEBUG WINEDLLOVERRIDES
wine "$@"
rc=$?
[ "$rc" -eq 0 ] || echo "wine-run: $(basename "$1") ended with exit code $rc" >&2
exit "$rc"
