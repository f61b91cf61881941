# Shared start of the benchmark scripts that run the real engine: a private Xvfb, the demo
# portal on a free port, a scratch folder; everything stops when the script exits.
#   source bench/common.sh BUILD_FOLDER
# sets: build, tmp, DISPLAY, base (the portal's address), port, and median (a function).
build=$(readlink -f "${1:-build}")
tmp=$(mktemp -d)
pids=()
bench_cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"; }
trap bench_cleanup EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$tmp/display")"
"$build/tools/portal/portal" --port 0 >"$tmp/portal.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$tmp/portal.out" && break; sleep 0.05; done
base=$(sed -n 's/^portal listening on \(http:[^ ]*\).*/\1/p' "$tmp/portal.out")
port=${base##*:}
median() {
  sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
