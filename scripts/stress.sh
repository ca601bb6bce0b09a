#!/bin/sh
# Shows that the timing-sensitive tests pass on a small, busy machine: they
# run again and again, many at once, pinned to two cores on which busy loops
# run beside them, in every test build where time runs differently: the
# tests labelled gui, form, connection or process of the plain build and of
# the AddressSanitizer + UndefinedBehaviorSanitizer build, then the tests
# labelled threads of the ThreadSanitizer build (the slowest).
#
# Not part of scripts/test.sh: it takes a while. Builds in the folders that
# scripts/test.sh uses, with the same options, or reuses them.
#
# Usage: sh scripts/stress.sh [REPEATS [JOBS [LOAD]]]
#   REPEATS  runs of each test in each build; the first failure stops it
#            (default 20)
#   JOBS     tests at once (default 8)
#   LOAD     busy loops on the two cores (default 4)
# STRESS_CORES names other cores than 0,1 (taskset's list form).
set -e
cd "$(dirname "$0")/.."
. scripts/testbuilds.sh
repeats="${1:-20}"
jobs="${2:-8}"
load="${3:-4}"
cores="${STRESS_CORES:-0,1}"
labels='^(gui|form|connection|process)$'

configure_plain
cmake --build build-test -j"$(nproc)"
configure_asan
cmake --build build-asan -j"$(nproc)"
configure_tsan
build_tsan_tests "$(nproc)"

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

# One build's tests under the load; stops the script at a failure.
stress() {
    echo "stress: $load busy loops on cores $cores beside" \
        "taskset -c $cores ctest --test-dir $1 -L '$2' --repeat until-fail:$repeats -j$jobs"
    start=$(date +%s)
    status=0
    taskset -c "$cores" ctest --test-dir "$1" -L "$2" --repeat until-fail:"$repeats" -j"$jobs" \
        --output-on-failure || status=$?
    echo "stress: $1: $(( $(date +%s) - start )) s, ctest exit status $status"
    [ "$status" -eq 0 ] || exit "$status"
}

stress build-test "$labels"
stress build-asan "$labels"
stress build-tsan '^threads$'
echo "stress: every build passed"
