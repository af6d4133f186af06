#!/usr/bin/env bash
# Sets up, builds and starts Lunvara on a demo program folder: the listed and
# OTC stocks under their real codes and names, with synthetic bars (the real
# store comes from the full bar package and the daily update). A second run
# skips what is done: packages present, build up to date, demo folder made.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f build/build.ninja ] && bash scripts/setup.sh --check-packages; then
  echo "building (only what changed)..."
  cmake --build build -j "$(nproc)" | tail -n 1
else
  bash scripts/setup.sh
fi

demo="${LUNVARA_DEMO:-$HOME/lunvara-demo}"
if [ ! -f "$demo/.demo-ready" ]; then
  ./build/lunvara-demo-store "$demo"
  touch "$demo/.demo-ready"
fi
echo "starting Lunvara on $demo"
LUNVARA_HOME="$demo" exec ./build/lunvara "$@"
