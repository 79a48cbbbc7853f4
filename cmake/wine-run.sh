#!/bin/sh
# Runs a Windows program under Wine with quiet, prompt-free defaults: no debugger dialog on a
# crash (the process exits non-zero at once), no Mono or Gecko installers, no menu entries.
# WINEPREFIX and DISPLAY come from the caller.
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d}"
export WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
