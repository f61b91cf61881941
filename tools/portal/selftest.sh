#!/usr/bin/env bash
# Self-check of the demo portal: starts it on a free port, fetches its pages with curl and checks
# escaping, the heartbeat, the request record (with secrets masked) and a clean stop.
# Usage: selftest.sh path/to/portal
set -uo pipefail

PORTAL=$(readlink -f "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/portal.sh"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/portal-selftest.XXXXXX")
trap 'portal_stop; rm -rf "$TMP"' EXIT
failures=0

pass() { printf 'ok   %s\n' "$1"; }
fail() { printf 'FAIL %s\n' "$1"; failures=$((failures + 1)); }
# check NAME COMMAND...: the command must succeed.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
# fetch FILE URL [curl options...]: body to FILE, prints the status code.
fetch() {
  local file=$1 url=$2
  shift 2
  curl -s -o "$file" -w '%{http_code}' "$@" "$url"
}

# Refusals on the command line.
"$PORTAL" --host 0.0.0.0 --port 0 >/dev/null 2>&1
check "non-loopback host refused" test $? -eq 2
"$PORTAL" --host localhost --port 0 >/dev/null 2>&1
check "host name refused" test $? -eq 2
"$PORTAL" --port 70000 >/dev/null 2>&1
check "bad port refused" test $? -eq 2

portal_start "$PORTAL" --port 0 --log "$TMP/requests.jsonl" || exit 1
check "announces its address" test -n "$PORTAL_URL"
[[ $PORTAL_URL =~ ^http://127\.0\.0\.1:[0-9]+$ ]]
check "address is loopback with the chosen port" test $? -eq 0
URL=$PORTAL_URL

# Pages.
code=$(fetch "$TMP/home" "$URL/")
check "home page" test "$code" = 200
check "home page text" contains "$TMP/home" "奥凡传说"
for page in "/kefu/" "/forum.php?mod=forumdisplay&fid=190" "/?g=mrvq" "/game/play/?server=3" \
  "/game/loadgame/?server=3" "/game/s/pay/?name=mrvq&uid=1&server=3" "/kefu/chat/?site=1" \
  "/test/popups.html" "/test/frames.html"; do
  code=$(fetch "$TMP/page" "$URL$page")
  check "page $page" test "$code" = 200
done
fetch "$TMP/pay" "$URL/?g=mrvq" >/dev/null
check "payment centre content" contains "$TMP/pay" "充值中心"
code=$(fetch "$TMP/dir" "$URL/kefu")
check "folder without slash redirects" test "$code" = 301
code=$(fetch "$TMP/missing" "$URL/no/such/page.html")
check "missing page is 404" test "$code" = 404
code=$(fetch "$TMP/escape" "$URL/../Portal.cpp" --path-as-is)
check "no file outside the pages folder" lacks "$TMP/escape" "namespace portal"
code=$(fetch "$TMP/escape" "$URL/%2e%2e/Portal.cpp")
check "no file outside the pages folder (encoded)" lacks "$TMP/escape" "namespace portal"

# The access page shows hostile identifiers as text.
UA="Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)"
code=$(fetch "$TMP/access" \
  "$URL/game/s/wdAccess/?name=mrvq&uid=%3Cscript%3Ealert(1)%3C%2Fscript%3E&suid=a%22b%27c%3E" -A "$UA")
check "access page" test "$code" = 200
check "uid script not injected" lacks "$TMP/access" "<script>alert(1)"
check "uid shown escaped" contains "$TMP/access" "&lt;script&gt;alert(1)&lt;/script&gt;"
check "suid escaped in attribute" contains "$TMP/access" 'data-suid="a&quot;b&#39;c&gt;"'
code=$(fetch "$TMP/jihuo" "$URL/game/s/jihuo/?game=pdsn")
check "activation page" contains "$TMP/jihuo" 'data-game="pdsn"'

# Heartbeat: "1" keeps the reporter going; tests can change the answer.
fetch "$TMP/hb" "$URL/?m=game&c=heartbeat&userid=42&g_id=317&f_id=3&type=cs" -A "$UA" >/dev/null
check "heartbeat answers 1" test "$(cat "$TMP/hb")" = 1
curl -s -X POST "$URL/__heartbeat?answer=0" >/dev/null
fetch "$TMP/hb" "$URL/?m=game&c=heartbeat&userid=42&g_id=317&f_id=3&type=cs" >/dev/null
check "heartbeat answer can be changed" test "$(cat "$TMP/hb")" = 0
# 8-bit values sent unencoded, as the program sends them.
curl -s -o /dev/null "$URL/?m=game&c=heartbeat&userid=$(printf '\xd5\xc5')&g_id=317&f_id=3&type=cs"

# Login: the password must never be recorded.
fetch "$TMP/login" "$URL/game/s/wdAccess/login" \
  --data-urlencode mode=login --data-urlencode account=tester01 \
  --data-urlencode password=Sup3rSecretPw >/dev/null
check "login accepted" contains "$TMP/login" '"ok":true'
fetch "$TMP/login2" "$URL/game/s/wdAccess/login" -d "mode=login&account=x&password=short" >/dev/null
check "malformed login refused" contains "$TMP/login2" '"ok":false'

# Customer-service endpoints: the reference library's protocol.
K="site=10000001&group=VIPkefu&uid=42"
fetch "$TMP/init" "$URL/kefu/api/init?site=123&group=VIPkefu&uid=42" >/dev/null
check "init refuses a site that is not eight digits" test "$(cat "$TMP/init")" = 0
fetch "$TMP/acc" "$URL/kefu/api/account?$K&title=%E5%92%A8%E8%AF%A2-" >/dev/null
check "account unknown before init" test "$(cat "$TMP/acc")" = 0
fetch "$TMP/init" "$URL/kefu/api/init?$K&account=tester01&game=317&server=%E4%B8%80%E5%8C%BA&sid=3&vip=2&kind=cs" >/dev/null
check "init registers the player" test "$(cat "$TMP/init")" = 1
fetch "$TMP/acc" "$URL/kefu/api/account?$K&title=%E5%92%A8%E8%AF%A2-" >/dev/null
check "account known after init" test "$(cat "$TMP/acc")" = 1
fetch "$TMP/link" "$URL/kefu/api/link?$K&name=%E5%8B%87" >/dev/null
check "chat link" contains "$TMP/link" "$URL/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=%E5%8B%87"
curl -s -X POST "$URL/__agent?name=undefined&state=%E7%A6%BB%E7%BA%BF" >/dev/null
fetch "$TMP/link" "$URL/kefu/api/link?$K&name=%E5%8B%87" >/dev/null
check "chat link carries an offline agent" contains "$TMP/link" "&agent=undefined&state=%E7%A6%BB%E7%BA%BF"
curl -s -X POST "$URL/__agent?name=%E5%B0%8F%E9%9B%85&state=%E5%9C%A8%E7%BA%BF" >/dev/null
code=$(fetch "$TMP/notice" "$URL/kefu/api/notice?site=10000001&uid=42")
check "no notice: 204 at once" test "$code" = 204
# A waiting notice request is answered as soon as a test pushes a notice for that player.
( sleep 0.3; curl -s -X POST "$URL/__notice?uid=42&text=%E6%96%B0%E6%B6%88%E6%81%AF" >/dev/null ) &
PUSHER=$!
start=$(date +%s%N)
code=$(fetch "$TMP/notice" "$URL/kefu/api/notice?site=10000001&uid=42&wait=10")
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
wait "$PUSHER"
check "waiting notice request answered" test "$code" = 200
check "notice answered well before the wait ends" test "$elapsed" -lt 5000
check "notice is announced with the player's chat address" contains "$TMP/notice" \
  "$URL/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=tester01"
# The announcement keeps the notice: a request after it waits for a newer one; the chat page
# finds it pending until it reports it shown.
code=$(fetch "$TMP/notice" "$URL/kefu/api/notice?site=10000001&uid=42&after=0")
check "an announced notice is announced again from the start" test "$code" = 200
code=$(fetch "$TMP/notice" "$URL/kefu/api/notice?site=10000001&uid=42&after=1")
check "nothing newer than the last announced" test "$code" = 204
fetch "$TMP/pending" "$URL/kefu/api/pending?site=10000001&uid=42" >/dev/null
check "the chat page finds the notice pending" contains "$TMP/pending" '"notices":[{"id":1,"text":"新消息"}]'
check "and the agent" contains "$TMP/pending" '"agent":"小雅","state":"在线"'
fetch "$TMP/shown" "$URL/kefu/api/shown" --data "site=10000001&uid=42&ids=1" >/dev/null
fetch "$TMP/pending" "$URL/kefu/api/pending?site=10000001&uid=42" >/dev/null
check "a shown notice leaves the queue" contains "$TMP/pending" '"notices":[]'
curl -s -X POST "$URL/__notice?uid=7&text=other" >/dev/null
code=$(fetch "$TMP/notice" "$URL/kefu/api/notice?site=10000001&uid=42&wait=1")
check "another player's notice is not delivered" test "$code" = 204
code=$(fetch "$TMP/notice" "$URL/kefu/api/notice?site=10000001&uid=7")
check "it waits for its own player" test "$code" = 200
fetch "$TMP/chat" "$URL/kefu/chat/?site=10000001&uid=42&notice=x" >/dev/null
check "chat page asks for its pending notices" contains "$TMP/chat" '/kefu/api/pending?'
fetch "$TMP/reply" "$URL/kefu/api/send" --data-urlencode "text=充值没到账" >/dev/null
check "agent answers" contains "$TMP/reply" '"ok":true'
# A notice request still waiting does not hold up the stop below.
curl -s -o /dev/null "$URL/kefu/api/notice?site=10000001&uid=99&wait=25" &
WAITER=$!

# The record.
fetch "$TMP/requests.json" "$URL/__requests" >/dev/null
check "record lists the access page" contains "$TMP/requests.json" '"path":"/game/s/wdAccess/"'
check "record keeps the decoded uid" contains "$TMP/requests.json" '"uid":"\u003Cscript>alert(1)\u003C/script>"'
check "record keeps the user agent" contains "$TMP/requests.json" "\"User-Agent\":\"$UA\""
check "record keeps the status" contains "$TMP/requests.json" '"path":"/no/such/page.html"'
grep -F '"path":"/no/such/page.html"' "$TMP/requests.json" | grep -qF '"status":404'
check "record status of a missing page" test $? -eq 0
check "record shows 8-bit query bytes encoded" contains "$TMP/requests.json" 'userid=%D5%C5&'
check "record masks the password" contains "$TMP/requests.json" '"password":"***"'
check "record keeps other form fields" contains "$TMP/requests.json" '"account":"tester01"'
check "password not in the record" lacks "$TMP/requests.json" "Sup3rSecretPw"
check "control requests not recorded" lacks "$TMP/requests.json" '"path":"/__'
fetch "$TMP/filtered.json" "$URL/__requests?path=/kefu/api/" >/dev/null
check "record filter by path" lacks "$TMP/filtered.json" '"path":"/game/'
check "record filter keeps matches" contains "$TMP/filtered.json" '"path":"/kefu/api/link"'

curl -s -X POST "$URL/__reset" >/dev/null
fetch "$TMP/after-reset.json" "$URL/__requests" >/dev/null
check "reset clears the record" test "$(tr -d '[:space:]' <"$TMP/after-reset.json")" = "[]"
fetch "$TMP/hb" "$URL/?m=game&c=heartbeat&userid=42&g_id=317&f_id=3&type=cs" >/dev/null
check "reset restores the heartbeat answer" test "$(cat "$TMP/hb")" = 1

# Stop on SIGTERM; the log file holds one JSON line per request, without the password.
pid=$PORTAL_PID
sleep 0.2
kill "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
! kill -0 "$pid" 2>/dev/null
check "stops on SIGTERM" test $? -eq 0
wait "$pid"
check "exit status 0 after SIGTERM" test $? -eq 0
wait "$WAITER" 2>/dev/null
PORTAL_PID=
check "log file written" contains "$TMP/requests.jsonl" '"path":"/game/s/wdAccess/login"'
check "password not in the log file" lacks "$TMP/requests.jsonl" "Sup3rSecretPw"

if ((failures)); then
  echo "portal selftest: $failures failure(s)"
  exit 1
fi
echo "portal selftest: all checks passed"
