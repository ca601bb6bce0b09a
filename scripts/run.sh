#!/bin/sh
# Installs what is missing, builds Veltrano and starts it.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BENCH=OFF
cmake --build build --target Veltrano -j"$(nproc)"
exec ./build/bin/Veltrano
