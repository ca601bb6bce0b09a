#!/bin/sh
# Installs what is missing, builds Veltrano and starts it.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
# Never -Werror here, even if an earlier configure of build/ asked for it:
# a new compiler's warning must not stop the program from being built.
# Neither tests nor benchmarks: the program alone needs no test tools.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVELTRANO_WERROR=OFF
cmake --build build --target Veltrano -j"$(nproc)"
exec ./build/bin/Veltrano
