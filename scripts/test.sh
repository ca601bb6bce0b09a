#!/bin/sh
# Installs what is missing, builds the whole test suite with warnings as
# errors and runs it under CTest: plain with gcc, plain with clang, and with
# AddressSanitizer + UndefinedBehaviorSanitizer; then runs the tests labelled
# `threads` under ThreadSanitizer and each fuzz target for a bounded time.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh --test
. scripts/testbuilds.sh
jobs="$(nproc)"

configure_plain
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

# The same suite built by clang: its warnings are not gcc's.
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_WERROR=ON
cmake --build build-clang -j"$jobs"
ctest --test-dir build-clang --output-on-failure -j"$jobs"

configure_asan
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# ThreadSanitizer: the tests labelled `threads` (see scripts/testbuilds.sh).
configure_tsan
build_tsan_tests "$jobs"
ctest --test-dir build-tsan -L '^threads$' --output-on-failure -j"$jobs"

# Fuzzing with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
# 30 seconds per target from the committed seeds. Inputs that reach new code
# go to build-fuzz/corpus (kept between runs); a crash or a hang fails the
# run and leaves its input in build-fuzz/crashes.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRANO_FUZZ=ON -DVELTRANO_BENCH=OFF -DVELTRANO_WERROR=ON
cmake --build build-fuzz --target fuzz_replyreader fuzz_objecttext fuzz_inifile -j"$jobs"
for target in replyreader objecttext inifile; do
    mkdir -p "build-fuzz/corpus/$target" build-fuzz/crashes
    log="build-fuzz/fuzz_$target.log"
    if ! "build-fuzz/bin/fuzz_$target" -max_total_time=30 -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/crashes/$target-" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
        >"$log" 2>&1; then
        tail -n 80 "$log"
        echo "fuzz_$target failed; its input is in build-fuzz/crashes" >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed "s/^/fuzz_$target: /"
done

# Everything above stops the script at its first failure, so reaching this
# line means every stage passed: count what ran.
count() {
    ctest --test-dir "$1" -N ${2:+-L "$2"} | sed -n 's/^Total Tests: //p'
}
total=$(( $(count build-test) + $(count build-clang) + $(count build-asan) + $(count build-tsan '^threads$') + 3 ))
echo "tests: $total passed, 0 failed"
