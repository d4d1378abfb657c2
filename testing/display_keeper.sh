# Sourced by the checks that start real programs on a throw-away X server.
# The server resets when its last client leaves and drops a client that
# connects at that moment: a program started right after the previous one
# ended, or while a polling xdotool call was the last client. keep_display
# DIR starts one idle client that holds the display until stop_keeping_display
# (or the server's end).
keep_display() {
  # xprop prints the root window's properties (Xvfb always sets its keyboard
  # rules there) once it is connected.
  xprop -root -spy >"$1/keeper.log" 2>&1 &
  display_keeper=$!
  local _
  for _ in $(seq 1 100); do
    [ -s "$1/keeper.log" ] && return 0
    sleep 0.1
  done
  echo "FAIL: the display keeper did not connect" >&2
  return 1
}
stop_keeping_display() {
  if [ -n "${display_keeper:-}" ]; then kill "$display_keeper" 2>/dev/null || true; fi
  display_keeper=
}
