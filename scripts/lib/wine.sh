# Xvfb and a private Wine prefix for running the Windows binaries. Sourced after common.sh.
#   wine_session_start WORKDIR [PREFIX]
#                                starts Xvfb (unless KEEP_DISPLAY=1 and DISPLAY is set), makes the
#                                prefix (default WORKDIR/prefix; an existing one that was finished
#                                is reused) and warms the Wine server up
#   wine_session_stop            stops only what wine_session_start started
# The caller sets a trap that calls wine_session_stop.

_TALVO_XVFB_PID=
_TALVO_WINE_STARTED=

_start_xvfb() {
  local work=$1 fifo=$1/displayfd num
  mkfifo "$fifo"
  # -displayfd lets Xvfb pick a free display number and tell us which.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  _TALVO_XVFB_PID=$!
  if ! read -r -t 20 num <"$fifo"; then
    cat "$work/xvfb.log" >&2
    die "Xvfb did not start"
  fi
  export DISPLAY=":$num"
}

# Registry settings of the test prefix: Windows 10, font families the toolkit names mapped to
# fonts that exist here (DirectWrite draws nothing for an unknown family), and unmanaged windows
# (without a window manager DestroyWindow otherwise waits two seconds).
_write_prefix_reg() {
  cat >"$1" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine]
"Version"="win10"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Segoe UI"="Liberation Sans"
"Segoe UI Semibold"="Liberation Sans"
"Microsoft YaHei UI"="Noto Sans CJK SC"
"Microsoft YaHei"="Noto Sans CJK SC"
"Consolas"="Liberation Mono"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
}

wine_session_start() {
  local work=$1 prefix=${2:-$1/prefix} deps
  deps=$(talvo_deps_prefix)
  if [[ ${KEEP_DISPLAY:-0} == 1 && -n ${DISPLAY:-} ]]; then :; else _start_xvfb "$work"; fi
  export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
  export XDG_DATA_HOME="$work/xdg"       # Wine's recycle bin is the host's trash otherwise
  # Wine recycles into an existing XDG trash only; without one every recycle becomes a delete.
  mkdir -p "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info"
  _TALVO_WINE_STARTED=1
  if [[ ! -f $WINEPREFIX/.talvo-ready ]]; then
    wineboot -i >/dev/null 2>&1 </dev/null
    _write_prefix_reg "$work/prefix.reg"
    wine regedit /S "$work/prefix.reg" >/dev/null 2>&1 </dev/null
    wineserver -w
    touch "$WINEPREFIX/.talvo-ready"
  fi
  # libvips imports bcryptprimitives.dll, which Wine 8 lacks and Windows 10 has.
  cp "$deps/wine-shims/"*.dll "$WINEPREFIX/drive_c/windows/system32/"
  # A persistent server and one warm-up process, started with stdio detached, so no Wine helper
  # inherits (and holds open) the pipes of ctest or of the caller.
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_session_stop() {
  if [[ -n $_TALVO_WINE_STARTED ]]; then wineserver -k 2>/dev/null || true; fi
  if [[ -n $_TALVO_XVFB_PID ]]; then kill "$_TALVO_XVFB_PID" 2>/dev/null || true; fi
  _TALVO_WINE_STARTED=
  _TALVO_XVFB_PID=
}
