# real_program.sh: the frame the real-program checks share, sourced by each
# (real_bot_check_answer, real_credits_answer, real_budget_over). The program
# runs with production storage and the release core in network and mount
# namespaces of its own, where the services it reads are loopback stand-ins:
# a private /etc/hosts names them, a private system CA bundle trusts their
# test CA, and a private keyring holds what the person stored.
#
#   . "$(dirname "$0")/real_program.sh"
#   real_program_frame "USAGE" ARG_COUNT "$@"   # re-runs the script inside; returns there
#   serve_hosts api.openai.com ...
#   start_stand_in service "$service" 443 "$XDG_RUNTIME_DIR/ca.pem" ...
#   trust_ca "$XDG_RUNTIME_DIR/ca.pem"
#   store_secret openai_admin_api_key sk-...
#   keep_in_memory "$XDG_DATA_HOME/Corvane" ...  # the program's files off the disk
#   launch_program [NAME=VALUE ...]              # its commands through `say`
#   ... report / expect / refuse ...
#   quit_program
# CORVANE_SHOTS=DIR keeps the logs and a picture of each screen there.
# CORVANE_REAL_PROGRAM_SCREEN=WxH: the display's size (1600x1000).

real_program_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The outer run: the tools, then the script again inside a throw-away
# display (started outside the namespaces, see real_shell_first_run), the
# namespaces with their loopback up, and a private keyring and home. Inside,
# the display and the program's log setting are set and it returns.
real_program_frame() {  # real_program_frame USAGE ARG_COUNT "$@"
  local usage=$1 count=$2
  shift 2
  if [ -z "${CORVANE_REAL_PROGRAM_INNER:-}" ]; then
    [ "$#" -eq "$count" ] || { echo "usage: $usage" >&2; exit 2; }
    for tool in Xvfb xdotool unshare mount secret-tool dbus-run-session; do
      command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
    done
    if ! unshare -mn true 2>/dev/null; then echo "SKIP: cannot make network and mount namespaces"; exit 77; fi
    [ -f /etc/ssl/certs/ca-certificates.crt ] || { echo "SKIP: no system CA bundle"; exit 77; }
    # Not the user's storage: the program runs with production storage here.
    unset CORVANE_TEST_ROOT
    export CORVANE_REAL_PROGRAM_INNER=1
    exec "$real_program_root/scripts/with-xvfb" "${CORVANE_REAL_PROGRAM_SCREEN:-1600x1000}x24" unshare -mn sh -c \
      'ip link set lo up && exec env -u DISPLAY CORVANE_REAL_PROGRAM_DISPLAY="$DISPLAY" "$0" "$@"' \
      "$real_program_root/scripts/with-keyring" "$0" "$@"
  fi
  export DISPLAY=$CORVANE_REAL_PROGRAM_DISPLAY
  export QT_QPA_PLATFORM=xcb
  # Its log on standard error, where the checks read it.
  export CORVANE_LOG_STDERR=1
  logs=${CORVANE_SHOTS:-$XDG_RUNTIME_DIR}
  mkdir -p "$logs"
  trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
  trap real_program_stop EXIT
  for tool in "$@"; do [ -x "$tool" ] || fail "$tool is not built"; done
}

fail() {
  echo "FAIL: $*" >&2
  for f in "$logs"/*.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; } >&2
  done
  exit 1
}
. "$real_program_root/testing/test_time.sh"
shot() { [ -z "${CORVANE_SHOTS:-}" ] || import -window root "$CORVANE_SHOTS/$1.png" 2>/dev/null || true; }
has() { grep -qF -- "$2" "$1"; }

pid=
stand_ins=()
in_memory=()
real_program_stop() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  for p in "${stand_ins[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  # Lazily: a process just killed may still hold a file there.
  for folder in "${in_memory[@]}"; do umount -l "$folder" 2>/dev/null || true; done
}
# Each FOLDER on a memory file system of its own until the run ends (what
# was in it is hidden meanwhile).
keep_in_memory() {  # keep_in_memory FOLDER...
  for folder in "$@"; do
    mkdir -p "$folder"
    mount -t tmpfs -o mode=0700 corvane-files "$folder"
    in_memory+=("$folder")
  done
}

# These host names are this machine's.
serve_hosts() {  # serve_hosts NAME...
  printf '127.0.0.1 localhost %s\n::1 localhost\n' "$*" >"$XDG_RUNTIME_DIR/hosts"
  mount --bind "$XDG_RUNTIME_DIR/hosts" /etc/hosts
}
# A stand-in that says "ready" once it serves; its output in NAME.log.
start_stand_in() {  # start_stand_in NAME CMD...
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 &
  stand_ins+=("$!")
  wait_for 10 grep -qx ready "$logs/$name.log" || fail "the stand-in $name did not start"
}
# The stand-ins' CA is trusted like any other.
trust_ca() {  # trust_ca PEM
  cat /etc/ssl/certs/ca-certificates.crt "$1" >"$XDG_RUNTIME_DIR/bundle.crt"
  mount --bind "$XDG_RUNTIME_DIR/bundle.crt" /etc/ssl/certs/ca-certificates.crt
}
# The embedded browser's engine trusts the CA as it trusts a public one,
# from the user's certificate database in the private home, so a page loads
# without a certificate-error round trip (a timing counts none). Needs
# certutil (libnss3-tools).
browser_trusts_ca() {  # browser_trusts_ca PEM
  command -v certutil >/dev/null || fail "certutil is missing (libnss3-tools)"
  mkdir -p "$HOME/.pki/nssdb"
  [ -f "$HOME/.pki/nssdb/cert9.db" ] || certutil -N -d "sql:$HOME/.pki/nssdb" --empty-password
  certutil -A -d "sql:$HOME/.pki/nssdb" -n "Corvane test CA" -t "C,," -i "$1"
}
# An item the person stored earlier, as the program stores it; the provider
# it belongs to was connected then, so it is switched on at the launch.
connected=()
store_secret() {  # store_secret ACCOUNT VALUE
  printf '%s' "$2" | secret-tool store --label="Corvane - $1" service dev.fennory.corvane account "$1"
  case $1 in
    claude_ai_*) connected+=(claude-subscription) ;;
    chatgpt_*) connected+=(chatgpt-subscription) ;;
    openai_admin_api_key) connected+=(openai-api) ;;
  esac
}

# The program ($program), with its commands on a pipe (`say`) and its
# reports in texts.log; the first-run sheet, if it shows, closed with Escape.
# A launch after the sheet was closed once does not wait for it
# (welcome_closed=1).
welcome_closed=
launch_program() {  # launch_program [NAME=VALUE ...]
  rm -f "$XDG_RUNTIME_DIR/commands"
  mkfifo "$XDG_RUNTIME_DIR/commands"
  env -u FAKETIME_SHARED CORVANE_TESTHOST_CONNECTED="${connected[*]}" "$@" "$program" <"$XDG_RUNTIME_DIR/commands" >"$logs/texts.log" 2>"$logs/program.log" &
  pid=$!
  exec 3>"$XDG_RUNTIME_DIR/commands"
  wait_for 30 grep -qx ready "$logs/texts.log" || fail "the program did not start"
  local sheet='^Welcome to Corvane$' w
  [ -z "$welcome_closed" ] || return 0
  # Every check's first launch shows it; on a busy machine under the thread
  # sanitizer it came more than 5 (scaled) seconds after "ready".
  if wait_for 20 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '$sheet' 2>/dev/null)\" ]"; then
    w=$(xdotool search --onlyvisible --name "$sheet" 2>/dev/null | head -n 1) || true
    # A check that looks at the sheet first names a function for it.
    if [ -n "${on_welcome_sheet:-}" ]; then "$on_welcome_sheet" "$w"; fi
    xdotool windowfocus "$w" key --window "$w" Escape 2>/dev/null || true
    # The press goes by XTEST to the focused sheet; when the sheet closes on
    # it before the release, the release goes as a sent event, which leaves
    # the key down in the server: it repeats into whatever window the
    # program shows next (a sign-in sheet opened a second later closes).
    xdotool keyup Escape 2>/dev/null || true
    welcome_closed=1
  fi
}
say() { echo "$1" >&3; }

# The program's clock at a wall-clock time of ZONE, moving on from there
# (libfaketime; the monotonic clock its timers use is left alone), as
# arguments for launch_program in the array `clock`.
faketime_library=
for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -f "$f" ] && { faketime_library=$f; break; }
done
clock=()
clock_at() {  # clock_at "YYYY-MM-DD HH:MM[:SS]" ZONE
  [ -n "$faketime_library" ] || fail "libfaketime is missing"
  # A sanitizer's run-time, where the program has one, must come first.
  local first
  # (awk reads all of ldd's output: an early exit would end ldd by SIGPIPE.)
  first=$(ldd "$program" 2>/dev/null | awk '/lib[at]san\.so/ && !found {print $3; found = 1}') || true
  local at=$1
  case $at in *:*:*) ;; *) at="$at:00" ;; esac
  clock=("TZ=$2" "LD_PRELOAD=${first:+$first:}$faketime_library" "FAKETIME=@$at" FAKETIME_DONT_FAKE_MONOTONIC=1)
}
# SIGTERM ends the program with status 0 within a few seconds.
quit_program() {
  kill -TERM "$pid"
  local status=0
  wait_for 20 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program was still there 20 s after SIGTERM"
  wait "$pid" || status=$?
  pid=
  exec 3>&-
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The last report of COMMAND ("texts overview-screen", "popup") whose line
# starts with PREFIX, once it holds EXPECTED, or the last one read.
report() {  # report COMMAND PREFIX EXPECTED
  local line=
  for _ in $(seq 1 $(( 20 * time_scale ))); do
    say "$1"
    sleep 0.5
    line=$({ grep "^$2" "$logs/texts.log" || true; } | tail -n 1)
    case "$line" in *"$3"*) break ;; esac
  done
  echo "$line"
}
expect() {  # expect WHAT TEXT NEEDLE...
  local what=$1 text=$2
  shift 2
  for needle in "$@"; do
    case "$text" in *"$needle"*) ;; *) fail "$what lacks \"$needle\": $text" ;; esac
  done
}
refuse() {  # refuse WHAT TEXT NEEDLE...
  local what=$1 text=$2
  shift 2
  for needle in "$@"; do
    case "$text" in *"$needle"*) fail "$what shows \"$needle\": $text" ;; esac
  done
}

# A window manager on the display (openbox), framing and placing the
# program's windows as on a desktop; stopped with the stand-ins.
start_window_manager() {
  command -v openbox >/dev/null || fail "openbox is missing"
  openbox --sm-disable >"$logs/openbox.log" 2>&1 &
  stand_ins+=("$!")
  wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "the window manager did not start"
}

# The display's size, "W H".
screen_size() { xdpyinfo 2>/dev/null | awk '/dimensions:/ && !seen {split($2, d, "x"); print d[1], d[2]; seen = 1}'; }
# "X Y W H" of the window's frame: its own place and size with the frame the
# window manager draws around it (_NET_FRAME_EXTENTS: left right top bottom).
frame_of() {  # frame_of WINDOW
  local x y w h l=0 r=0 t=0 b=0 extents
  # Without an id xwininfo waits for a click on a window, which nobody gives.
  if [ -z "$1" ]; then echo "0 0 0 0"; return 1; fi
  read -r x y w h < <(timeout 10 xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '= .*' | tr -d '=,') || true
  [ -z "$extents" ] || read -r l r t b <<<"$extents"
  echo "$(( x - l )) $(( y - t )) $(( w + l + r )) $(( h + t + b ))"
}
# "X Y W H" of what the panels leave of the screen, as the window manager
# tells it (_NET_WORKAREA), else the whole screen.
free_area() {
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '= .*' | tr -d '=,' | awk '{print $1, $2, $3, $4}') || true
  if [ -n "$area" ]; then echo "$area"; else echo "0 0 $(screen_size)"; fi
}
# Whether the window's frame lies inside the screen's free area.
inside_screen() {  # inside_screen WINDOW
  local ax ay aw ah x y w h
  read -r ax ay aw ah < <(free_area)
  read -r x y w h < <(frame_of "$1")
  [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $(( x + w )) -le $(( ax + aw )) ] && [ $(( y + h )) -le $(( ay + ah )) ]
}
# A panel along the top edge that reserves its height, as a desktop's does.
start_panel() {  # start_panel HEIGHT
  command -v trayer >/dev/null || fail "trayer is missing"
  trayer --edge top --align left --widthtype percent --width 100 --heighttype pixel --height "$1" \
    --SetDockType true --SetPartialStrut true >"$logs/panel.log" 2>&1 &
  stand_ins+=("$!")
  wait_for 10 sh -c "[ \"\$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '= .*' | tr -d '=,' | awk '{print \$2}')\" = $1 ]" ||
    fail "the panel reserves no room: $(xprop -root _NET_WORKAREA)"
}
# The program's shown windows (the main window, sheets, the popup) and the
# browser helper's, by their class.
# The window manager's: the tray icon, embedded in a panel's tray, is none
# of them.
program_windows() {
  local w
  for w in $({ xdotool search --onlyvisible --class '^Corvane$' 2>/dev/null || true
              xdotool search --onlyvisible --class '^corvane-browser$' 2>/dev/null || true; } | sort -u); do
    ! xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state' || echo "$w"
  done
}
# Those of them not among BEFORE (a list of windows), newest last.
new_windows() {  # new_windows BEFORE
  local w
  for w in $(program_windows); do
    grep -qx "$w" <<<"$1" || echo "$w"
  done
}
# "NAME: X Y W H" for each of them, for a failure's message.
describe_windows() {
  local w
  for w in $(program_windows); do
    echo "\"$(xdotool getwindowname "$w" 2>/dev/null)\": $(frame_of "$w")"
  done | paste -sd';' -
}
all_inside() {
  local w
  for w in $(program_windows); do inside_screen "$w" || return 1; done
}
