#!/bin/sh
# Runs a command on the display xvfb-run made, with openbox managing its
# windows as a coach's desktop would: title bars, borders, focus and the
# placing of new windows. Ends openbox afterwards and passes on the command's
# exit status.
set -u
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# A window mapped before openbox owns the screen gets no frame.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$manager" 2>/dev/null; then
    echo "openbox did not start on $DISPLAY." >&2
    kill "$manager" 2>/dev/null
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
