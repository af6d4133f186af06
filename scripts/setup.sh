#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only what is
# missing), then configures and builds into ./build. With --check-packages it
# only tells (by its exit status) whether they are all installed; with
# --packages it only installs them.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES="g++ clang cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-webengine-dev libcurl4-openssl-dev libgl1-mesa-dev xvfb xauth fonts-wqy-microhei qt6-translations-l10n python3 openssl ca-certificates poppler-utils"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# --check-packages: only say whether every package is there.
if [ "${1:-}" = "--check-packages" ]; then
  [ -z "$missing" ]
  exit
fi
if [ -n "$missing" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y --no-install-recommends $missing || {
    $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends $missing
  }
fi

[ "${1:-}" = "--packages" ] && exit 0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
