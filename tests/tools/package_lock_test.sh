#!/usr/bin/env bash
# tools/wait_for_package_lock against real locks on lock files of the test's
# own, held as apt and dpkg hold theirs (fcntl) and as flock(1) does: a free
# or missing file passes at once; a held one is waited for until its holder
# lets go, or is given up on after the time with its holder named.
set -euo pipefail
cd "$(dirname "$0")/../.."
wait_for=tools/wait_for_package_lock

work=$(mktemp -d)
holders=()
cleanup() {
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Holds `lock` until `release` (a FIFO) is written to: with fcntl as apt
# does, or with flock(1).
hold() {
  local how=$1 lock=$2 release=$3
  mkfifo "$release"
  if [[ $how == fcntl ]]; then
    python3 -c 'import fcntl, sys
f = open(sys.argv[1], "a")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2]).read()' "$lock" "$release" &
  else
    flock "$lock" cat "$release" >/dev/null &
  fi
  holders+=($!)
  # Held once the lock shows: a zero wait then fails.
  local until=$((SECONDS + 30))
  while "$wait_for" 0 "$lock" 2>/dev/null; do
    ((SECONDS < until)) || fail "$how never took $lock"
    sleep 0.05
  done
}

touch "$work/free.lock"
out=$("$wait_for" 5 "$work/free.lock" "$work/missing.lock" 2>&1) || fail "a free lock is not passed: $out"
[[ -z $out ]] || fail "a free lock is talked about: $out"

for how in fcntl flock; do
  lock=$work/$how.lock
  touch "$lock"
  hold "$how" "$lock" "$work/$how.release"
  holder=${holders[-1]}
  # Given up on after the time, naming the file and its holder.
  start=$SECONDS
  if out=$("$wait_for" 2 "$work/free.lock" "$lock" 2>&1); then fail "$how: a held lock is passed"; fi
  ((SECONDS - start >= 2)) || fail "$how: gave up before its time"
  [[ $out == *"gave up"* ]] || fail "$how: no word of giving up: $out"
  case $how in
    fcntl) command="python3 -c import fcntl" ;;
    flock) command="flock $lock cat" ;;
  esac
  [[ $out == *"$lock is held by process $holder ("*"$command"* ]] || fail "$how: the holder is not named: $out"
  [[ $out != *free.lock* ]] || fail "$how: a free lock named as held: $out"

  # Waited for while held, passed once let go.
  "$wait_for" 60 "$lock" >"$work/waiting.out" 2>&1 &
  waiter=$!
  until=$((SECONDS + 30))
  until grep -q "waiting up to 60 s" "$work/waiting.out"; do
    ((SECONDS < until)) || fail "$how: no word of waiting: $(cat "$work/waiting.out")"
    sleep 0.05
  done
  [[ $(cat "$work/waiting.out") == *"$lock is held by process $holder ("*"$command"* ]] ||
    fail "$how: the holder is not named while waiting: $(cat "$work/waiting.out")"
  echo >"$work/$how.release"
  wait "$waiter" || fail "$how: not passed once let go: $(cat "$work/waiting.out")"
done

if "$wait_for" 2>/dev/null; then fail "no arguments accepted"; fi
echo "ok"
