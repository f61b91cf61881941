# Starts and stops the demo portal from a bash script (sourced):
#   source tools/portal/portal.sh
#   portal_start path/to/portal [--port 0] [--log FILE] ...   # sets PORTAL_PID and PORTAL_URL
#   ...
#   portal_stop
# The portal prints "portal listening on http://HOST:PORT" when it accepts connections; this
# waits for that line (up to 10 s). Call portal_stop (or kill "$PORTAL_PID") before exiting.

portal_start() {
  local program=$1
  shift
  local out
  out=$(mktemp "${TMPDIR:-/tmp}/portal-out.XXXXXX")
  "$program" "$@" >"$out" 2>&1 &
  PORTAL_PID=$!
  PORTAL_URL=
  local line
  for _ in $(seq 200); do
    line=$(head -n1 "$out")
    if [[ $line == "portal listening on "* ]]; then
      PORTAL_URL=${line#portal listening on }
      break
    fi
    kill -0 "$PORTAL_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z $PORTAL_URL ]]; then
    echo "portal did not start: $(cat "$out")" >&2
    kill "$PORTAL_PID" 2>/dev/null || true
    rm -f "$out"
    return 1
  fi
  rm -f "$out"
  export PORTAL_PID PORTAL_URL
}

portal_stop() {
  [[ -n ${PORTAL_PID:-} ]] || return 0
  kill "$PORTAL_PID" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$PORTAL_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$PORTAL_PID" 2>/dev/null || true
  wait "$PORTAL_PID" 2>/dev/null || true
  PORTAL_PID=
}
