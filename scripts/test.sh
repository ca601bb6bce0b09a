#!/bin/sh
# Installs what is missing, builds the whole test suite twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs it under CTest.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh --test
jobs="$(nproc)"

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON -DVELTRANO_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
