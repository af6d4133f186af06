#!/usr/bin/env bash
# Sets up, builds and starts Lunvara on a demo program folder (a synthetic
# store of about 2,000 stocks; the real store comes from the full bar package
# and the daily update).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
demo="${LUNVARA_DEMO:-$HOME/lunvara-demo}"
[ -f "$demo/info.orv" ] || ./build/lunvara-demo-store "$demo"
LUNVARA_HOME="$demo" exec ./build/lunvara "$@"
