#!/usr/bin/env bash
# Sets up and builds the tree with GCC (./build) and with clang
# (./build-clang), so that a change either compiler refuses fails here, then
# runs every test of the GCC build headless and the fuzz targets of the clang
# build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Only whether clang takes the tree matters here, so no optimisation and no
# debug info: the build costs least that way. The painting fuzz target's
# library is the exception (fuzz/CMakeLists.txt): -O1 and line tables
# (-gline-tables-only), for more inputs per run and reports that name their
# line. The fuzz targets need clang.
cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
  -DLUNVARA_FUZZ=ON
cmake --build build-clang -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
# A run that finds no tests fails: a build that lost its tests (or its fuzz
# targets) must not pass for one whose tests all passed.
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
ctest --test-dir build-clang -L fuzz --output-on-failure --no-tests=error -j "$(nproc)"
