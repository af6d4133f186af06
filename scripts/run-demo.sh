#!/usr/bin/env bash
# Sets up, builds and starts Lunvara on a demo program folder: the listed and
# OTC stocks under their real codes and names, with synthetic bars and a
# sector list (the real store comes from the full bar package and the daily
# update). Only the program and the demo-store tool are built, not the tests.
# A second run skips what is done: packages present, build up to date, demo
# folder made.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { echo "==> $*"; }

step "checking the Debian packages"
if ! bash scripts/setup.sh --check-packages; then
  step "installing the missing packages"
  bash scripts/setup.sh --packages
fi
if [ ! -f build/build.ninja ]; then
  step "configuring the build in ./build"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
step "building the program and the demo-store tool (only what changed; the first build takes a while)"
# Ninja shows each step it runs ("[12/187] Building ..."), so a long first
# build shows how far it has come.
cmake --build build -j "$(nproc)" --target lunvara lunvara-demo-store

demo="${LUNVARA_DEMO:-$HOME/lunvara-demo}"
if [ ! -f "$demo/.demo-ready" ]; then
  step "writing the demo store to $demo"
  ./build/lunvara-demo-store "$demo"
  touch "$demo/.demo-ready"
else
  step "demo store already in $demo (delete the folder to make it anew)"
fi
step "starting Lunvara on $demo"
LUNVARA_HOME="$demo" exec ./build/lunvara "$@"
