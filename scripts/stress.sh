#!/bin/sh
# Shows that the timing-sensitive tests pass on a small, busy machine: the
# tests labelled gui, form, connection or process (shown widgets, the fake
# server over loopback, real programs started) run again and again, many at
# once, pinned to two cores on which busy loops run beside them.
#
# Not part of scripts/test.sh: it takes a while. Builds the plain suite in
# build-test (as scripts/test.sh does) or reuses it.
#
# Usage: sh scripts/stress.sh [REPEATS [JOBS [LOAD]]]
#   REPEATS  runs of each test; the first failure stops it (default 20)
#   JOBS     tests at once (default 8)
#   LOAD     busy loops on the two cores (default 4)
# STRESS_CORES names other cores than 0,1 (taskset's list form).
set -e
cd "$(dirname "$0")/.."
repeats="${1:-20}"
jobs="${2:-8}"
load="${3:-4}"
cores="${STRESS_CORES:-0,1}"
labels='^(gui|form|connection|process)$'

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j"$(nproc)"

pids=""
stop_load() {
    [ -n "$pids" ] && kill $pids 2>/dev/null
    pids=""
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT TERM
for _ in $(seq 1 "$load"); do
    taskset -c "$cores" yes >/dev/null &
    pids="$pids $!"
done

echo "stress: $load busy loops on cores $cores beside" \
    "taskset -c $cores ctest --test-dir build-test -L '$labels' --repeat until-fail:$repeats -j$jobs"
start=$(date +%s)
status=0
taskset -c "$cores" ctest --test-dir build-test -L "$labels" --repeat until-fail:"$repeats" -j"$jobs" \
    --output-on-failure || status=$?
echo "stress: $(( $(date +%s) - start )) s, ctest exit status $status"
exit $status
