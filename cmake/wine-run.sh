#!/bin/sh
# Runs a Windows program under Wine with quiet, prompt-free defaults: no debugger dialog on a
# crash (the process exits non-zero at once), no Mono or Gecko installers, no menu entries.
# WINEPREFIX and DISPLAY come from the caller. A failing exit code is also printed, so a test that
# ends without a word of its own still says how it ended.
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d}"
export WINEDEBUG WINEDLLOVERRIDES

now_ms() { echo $(($(date +%s%N) / 1000000)); }

start=$(now_ms)
wine "$@"
rc=$?
# Under a full parallel test run, Wine now and then gives up on starting a process: it returns 1
# within about 10 ms and says nothing, before the program ran a line of its own (even Wine's own
# smallest programs, or a missing one, take 50 ms or more to end here). That is no verdict of the
# program, so it is started once more; a program that ran and failed is never run again.
if [ "$rc" -ne 0 ] && [ $(($(now_ms) - start)) -lt 30 ]; then
  echo "wine-run: $(basename "$1") did not start (exit code $rc after $(($(now_ms) - start)) ms); starting it again" >&2
  wine "$@"
  rc=$?
fi
[ "$rc" -eq 0 ] || echo "wine-run: $(basename "$1") ended with exit code $rc" >&2
exit "$rc"
