#!/bin/sh
# Runs a Windows program under Wine with quiet, prompt-free defaults: no debugger dialog on a
# crash (the process exits non-zero at once), no Mono or Gecko installers, no menu entries.
# WINEPREFIX and DISPLAY come from the caller. A failing exit code is also printed, so a test that
# ends without a word of its own still says how it ended.
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d}"
export WINEDEBUG WINEDLLOVERRIDES

now_ms() { echo $(($(date +%s%N) / 1000000)); }
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
hung=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$out" "$hung"' EXIT
# The output goes on as it comes (a test that times out still shows what it printed) and is kept
# for the checks below. A program that has printed a passing verdict and no failure but has not
# ended 30 s later is stuck in Wine's teardown of the ended process (seen now and then on a busy
# machine, in programs with and without threads of their own): it is ended, and the verdict
# stands.
run() {
  : >"$hung"
  wine "$@" >"$out" 2>&1 &
  wpid=$!
  tail -n +1 -s 0.1 -f --pid="$wpid" "$out" &
  tpid=$!
  (
    since=
    while kill -0 "$wpid" 2>/dev/null; do
      sleep 1
      if [ -z "$since" ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
        since=$(date +%s)
      fi
      if [ -n "$since" ] && [ $(($(date +%s) - since)) -ge 30 ]; then
        echo yes >"$hung"
        kill -KILL "$wpid" 2>/dev/null
        break
      fi
    done
  ) &
  dog=$!
  wait "$wpid"
  rc=$?
  kill "$dog" 2>/dev/null
  wait "$tpid" "$dog" 2>/dev/null
  if [ -s "$hung" ]; then
    echo "wine-run: $(basename "$1") passed and had not ended 30 s later; ended it, the verdict stands" >&2
    rc=0
  fi
}

start=$(now_ms)
run "$@"
# Under a full parallel test run, Wine now and then gives up on starting a process: it returns 1
# and says nothing, before the program ran a line of its own; mostly within 10 ms, under a heavy
# load after up to half a second. A test program always speaks first (GoogleTest names its
# filter), so silence with that code is no verdict of the program and it is started once more; a
# program that ran and failed, or crashed (another code), is never run again.
if [ "$rc" -eq 1 ] && [ ! -s "$out" ] && [ $(($(now_ms) - start)) -lt 5000 ]; then
  echo "wine-run: $(basename "$1") did not start (exit code $rc); starting it again" >&2
  run "$@"
fi
# A crash of the program itself ends it with its Windows status (an access violation: 5). A Unix
# signal (128 + n) means Wine's own process died; after a test program has printed a passing
# verdict that happens only in Wine's teardown of the ended process, and the verdict stands.
if [ "$rc" -ge 128 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  echo "wine-run: Wine died of signal $((rc - 128)) after $(basename "$1") passed; the verdict stands" >&2
  rc=0
fi
[ "$rc" -eq 0 ] || echo "wine-run: $(basename "$1") ended with exit code $rc" >&2
exit "$rc"
