# Sourced by the end-to-end scripts that run the real program as a screen-reader user has it:
# a virtual X display with a window manager (openbox), a private D-Bus session with its
# accessibility bus, and Orca, whose speech speech-dispatcher writes into a file instead of
# saying it. Their arguments are those of x11-session.sh, whose means this file brings too.
# Where one of the pieces is not installed the script skips (status 77) and says which; home
# and configuration folders are in the work folder, so the user's own are never read or
# written.

if [ -z "${FLIPSIDE_E2E_BUS:-}" ]; then
  skip_desktop() {
    echo "$(basename "$0"): skipped: $* (script/bootstrap installs it)"
    exit 77
  }
  for tool in dbus-run-session openbox orca speech-dispatcher; do
    command -v "$tool" >/dev/null || skip_desktop "$tool is not installed"
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip_desktop "Python's AT-SPI bindings (gir1.2-atspi-2.0, python3-gi) are not installed"
  export FLIPSIDE_E2E_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

e2e_dir=$(cd "$(dirname "$0")" && pwd)
source "$e2e_dir/x11-session.sh"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
  "$XDG_STATE_HOME"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The session bus was started before these were set: the services it starts (the accessibility
# bus among them) would otherwise put their sockets in the caller's home, where a second run at
# the same time finds and replaces them.
dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME \
  XDG_STATE_HOME XDG_RUNTIME_DIR
# Qt's accessibility bridge starts whether or not a screen reader asked for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
spoken="$work/spoken.txt"
touch "$spoken"

# Starts the window manager and waits until it manages the display.
# Where openbox gives up at once (it did, once, under a fully loaded machine, not finding the
# display that answered just before), it is started again.
start_window_manager() {
  local attempt manager
  for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    manager=$!
    helpers+=("$manager")
    disown
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$manager" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$manager" 2>/dev/null && break
    echo "$script_name: openbox ended at once (attempt $attempt): $(cat "$work/openbox.log")" >&2
    sleep 0.5
  done
  fail "openbox did not start: $(cat "$work/openbox.log"); the X server: $(tail -n 5 "$work/xvfb.log")"
}

# Starts speech-dispatcher, whose one output module appends each utterance to $spoken as a
# line, and Orca, and waits until Orca has said that it is on. Orca's own log of what it
# speaks and why goes to $work/orca.log.
start_screen_reader() {
  cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
LogLevel 3
LogDir "$work"
AudioOutputMethod "libao"
DefaultLanguage "en"
AddModule "text" "sd_generic" "text.conf"
DefaultModule text
EOF
  # Utterances are split only at a character Orca does not say here.
  cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/text.conf" <<EOF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >>'$spoken'"
GenericDelimiters "\`"
GenericMaxChunkLength 4000
GenericLanguage "c" "en" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "en"
EOF
  printf 'default_driver=null\n' >"$HOME/.libao"
  speech-dispatcher --run-daemon --timeout 0 --pid-file "$work/speechd.pid" \
    >"$work/speechd.out" 2>&1 || fail "speech-dispatcher did not start"
  # Orca goes without speech for good where speech-dispatcher does not answer it at once.
  local speaking=true
  spd-say --wait 'Speech on' >>"$work/speechd.out" 2>&1 || speaking=false
  # The daemon's pid file may name a process of its start that is gone; its pid file's path
  # names the daemon, which is this session's alone.
  local daemon
  for daemon in $(pgrep -f -- "--pid-file $work/speechd.pid"); do
    helpers+=("$daemon")
  done
  $speaking || fail "speech-dispatcher does not speak"
  wait_until_said 'Speech on'
  # Orca refuses to start beside another Orca of the same user, also one of another session
  # (an earlier test's on its way out).
  for _ in $(seq 200); do
    pgrep -u "$(id -u)" -x orca >/dev/null || break
    sleep 0.1
  done
  if pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "$script_name: skipped: another Orca runs for this user"
    exit 77
  fi
  orca --debug-file="$work/orca.log" >"$work/orca.out" 2>&1 &
  helpers+=($!)
  disown
  wait_until_said 'Screen reader on'
}

# On a failure: what speech-dispatcher and Orca said of themselves, and the last of what Orca
# meant to say, which it writes out once it is ended.
more_failure_details() {
  local helper
  for helper in "${helpers[@]}"; do
    kill "$helper" 2>/dev/null || true
  done
  sleep 1
  [ -s "$work/speechd.out" ] && sed 's/^/  speech-dispatcher: /' "$work/speechd.out"
  [ -s "$work/speech-dispatcher.log" ] && tail -n 20 "$work/speech-dispatcher.log" |
    sed 's/^/  speech-dispatcher: /'
  [ -s "$work/orca.out" ] && tail -n 20 "$work/orca.out" | sed 's/^/  orca: /'
  [ -s "$work/orca.log" ] && grep -a 'SPEECH OUTPUT\|ERROR' "$work/orca.log" | tail -n 20 |
    sed 's/^/  orca: /'
}

# The number of lines spoken so far.
said_lines() {
  wc -l <"$spoken"
}

# Waits until a line after the first `after` lines of speech contains the text; fails with
# what was said where none does.
wait_until_said() {
  local text=$1 after=${2:-0}
  for _ in $(seq 600); do
    tail -n +$((after + 1)) "$spoken" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "the screen reader never said '$text'; it said:
$(tail -n +$((after + 1)) "$spoken" | sed 's/^/  /')"
}

# What assistive technology is told of the program's focus: ACTIVE WINDOW|ROLE|NAME.
focus_report() {
  /usr/bin/python3 "$e2e_dir/atspi-focus.py" flipside
}
