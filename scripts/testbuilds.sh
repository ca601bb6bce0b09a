# Sourced by scripts/test.sh and scripts/stress.sh from the repository's
# root: the test builds that both use, in the same folders with the same
# options, so that one configure serves both.

configure_plain() {
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_WERROR=ON
}

configure_asan() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON -DVELTRANO_BENCH=OFF -DVELTRANO_WERROR=ON
}

configure_tsan() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_TSAN=ON -DVELTRANO_BENCH=OFF -DVELTRANO_WERROR=ON
}

# ThreadSanitizer runs the tests that run the connect worker and abandon it
# at its time-out, and the fake server's thread beside the client (label
# `threads`); only their programs are built.
tsan_tests() {
    ctest --test-dir build-tsan -N -L '^threads$' | sed -n 's/^ *Test *#[0-9]*: //p'
}

build_tsan_tests() {
    cmake --build build-tsan --target $(tsan_tests) -j"$1"
}

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(pwd)/tests/tsan.supp"
export TSAN_OPTIONS
