#!/usr/bin/env bash
# The script object live in a page on the real engine: every name and command, in mixed case, as
# property read and as call, reaches the owner once, in order, with its strings unchanged; the two
# version queries answer synchronously; a foreign iframe sees no script object; a right click
# shows no menu and alert() shows nothing.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_start_portal
host="$(dirname "$E2E_PROGRAM")/tests/mrvq_bridge_host"

out="$E2E_TMP/bridge.out"
"$host" "$E2E_PORTAL/test/bridge.html" >"$out" 2>"$E2E_TMP/host.err" &
pid=$!
E2E_PIDS+=("$pid")
e2e_wait_exit "$pid" 40 || e2e_fail "the host did not finish: $(tail -3 "$out")"

ops=$(grep '^{"op"' "$out" || true)
expected=$(cat <<'OPS'
{"op":"OnShowIM","args":["first"]}
{"op":"OnApiClose","args":[]}
{"op":"OnApiSuccess","args":[]}
{"op":"OnApiJihuo","args":[]}
{"op":"OnOpenGame","args":["http://g.example/play?a=1&b=2|x|服务器一"]}
{"op":"OnOpenGame","args":["p"]}
{"op":"OnOpenGameWindowNew","args":["a","b","c","0"]}
{"op":"OnOpenPay","args":[""]}
{"op":"OnApiJihuo","args":[]}
{"op":"OnOpenPay","args":[""]}
{"op":"OnAccountRegisterSuccess","args":["1"]}
{"op":"OnCloseBindPage","args":["c"]}
{"op":"OnAccountBindSuccess","args":["b"]}
{"op":"OnOpenBindPage","args":["o"]}
{"op":"OnDialogBoxTopInfo","args":["a|b|\"q\"|'s'&<t>"]}
{"op":"OnClosedBox","args":[]}
{"op":"OnShowIM","args":["42"]}
{"op":"OnShowIM","args":[""]}
{"op":"OnShowIM","args":[""]}
{"op":"OnShowIM","args":["<102400 bytes>"]}
{"op":"OnShowIM","args":["nul\u0000after"]}
{"op":"OnShowIM","args":["x�y�😀"]}
{"op":"OnShowIM","args":["obj\u0000ect"]}
{"op":"OnShowIM","args":["frames:object,none"]}
OPS
)
if [[ "$ops" != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$ops") >&2 || true
  e2e_fail "the owner received other calls"
fi
title=$(grep -o 'done:{.*}' "$out" | tail -1 | sed 's/\\"/"/g')
for want in '"api":"1"' '"apiWithParam":"1"' '"client":"1001"' '"showIMResult":"undefined"' \
  '"unknown":"undefined"' '"prefix":"undefined"' '"suffix":"undefined"' '"inOperator":true' \
  '"same":"object"' '"foreign":"none"'; do
  [[ "$title" == *"$want"* ]] || e2e_fail "page result lacks $want: $title"
done
# Trust belongs to each page and follows the document's security origin. Two windows of one
# process show the same page; only the first trusts the other loopback origin. A sandboxed frame
# from the page's own address has an opaque origin: no script object in either window.
port=${E2E_PORTAL##*:}
trust="$E2E_TMP/trust.out"
"$host" "$E2E_PORTAL/test/trust.html" --trust "localhost:$port" "$E2E_PORTAL/test/trust.html" \
  >"$trust" 2>"$E2E_TMP/trust.err" &
pid=$!
E2E_PIDS+=("$pid")
e2e_wait_exit "$pid" 40 || e2e_fail "the trust host did not finish: $(tail -3 "$trust")"
grep -q Timeout "$trust" && e2e_fail "a trust page did not finish: $(cat "$trust")"
titles=$(grep -o '^{\("win":[0-9],\)\?"event":"TitleChange","args":\["done:.*' "$trust" | sed 's/\\"/"/g' || true)
trust_expect() {
  [[ "$2" == "$3" ]] || e2e_fail "$1: expected '$3', got '$2'; the host printed: $(cat "$trust")"
}
trust_expect "window 0 frames" "$(grep -v '"win"' <<<"$titles" | grep -o '{"sandboxed[^}]*}')" \
  '{"sandboxed":"none","other":"object"}'
trust_expect "window 1 frames" "$(grep '"win":1' <<<"$titles" | grep -o '{"sandboxed[^}]*}')" \
  '{"sandboxed":"none","other":"none"}'
trust_expect "window 0 calls" "$(grep '^{"op"' "$trust" | sort | tr '\n' ' ')" \
  '{"op":"OnShowIM","args":["frame:other"]} {"op":"OnShowIM","args":["top"]} '
trust_expect "window 1 calls" "$(grep '^{"win":1,"op"' "$trust" | tr '\n' ' ')" \
  '{"win":1,"op":"OnShowIM","args":["top"]} '

# The extension is code every web process loads: a folder for it that is a link to somewhere
# else is refused, nothing is written there, and pages get no script object.
runtime="$E2E_TMP/runtime"
mkdir -m 700 -p "$runtime" "$E2E_TMP/elsewhere"
ln -s "$E2E_TMP/elsewhere" "$runtime/mrxolbendifavq"
# The trust page calls the object when it sees one, and finishes when its frames have reported.
XDG_RUNTIME_DIR="$runtime" "$host" "$E2E_PORTAL/test/trust.html" >"$E2E_TMP/refused.out" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
e2e_wait_exit "$pid" 60 || e2e_fail "the page without a script object did not finish"
grep -q '"done:' "$E2E_TMP/refused.out" || e2e_fail "the page did not finish: $(tail -3 "$E2E_TMP/refused.out")"
e2e_expect_eq "calls without a private extension folder" "$(grep -c '^{"op"' "$E2E_TMP/refused.out" || true)" "0"
e2e_expect_eq "files written through the link" "$(ls -A "$E2E_TMP/elsewhere" | wc -l)" "0"

# A page that calls alert, confirm and prompt, then a right click on it: neither a dialog nor a
# context menu may ever be mapped.
dialogs="$E2E_TMP/alert.out"
"$host" "$E2E_PORTAL/test/alert.html?repeat=3" >"$dialogs" 2>"$E2E_TMP/alert.err" &
pid=$!
E2E_PIDS+=("$pid")
win=$(e2e_wait_window bridge-host 30) || e2e_fail "no host window"
for _ in $(seq 600); do grep -q '"alert done' "$dialogs" && break; sleep 0.1; done
grep -q '"alert done confirm=false prompt=null' "$dialogs" || e2e_fail "dialogs: $(tail -2 "$dialogs")"
# Every visible window other than the host's counts: a context menu or a dialog would be one.
other_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null || true); do
    [[ "$w" == "$win" ]] || return 0
  done
  return 1
}
xdotool mousemove --window "$win" 300 200 click 3
# The page saw the right click; a menu, had it been allowed, would come right after.
for _ in $(seq 600); do grep -q '"alert contextmenu' "$dialogs" && break; sleep 0.1; done
grep -q '"alert contextmenu' "$dialogs" || e2e_fail "the right click did not reach the page"
e2e_never 1 "a window other than the page's was mapped" other_windows
e2e_screenshot page
kill "$pid"
e2e_log "ok"
