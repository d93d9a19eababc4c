#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the example meshes.
# Needs a display (an X server with OpenGL 3.2, e.g. a desktop session).
# The program writes deformed.obj (key D) and the marker pair file (keys C, S)
# into build/run/, so the files under examples/ stay as shipped; the marker pair
# file there is copied from examples/ on the first run only, so saved edits stay.
# An argument is passed on as the closest-point weight bound (default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j"$(nproc)" --target corres_viewer
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); start it from a desktop session" >&2
  exit 1
fi
BIN="$(cd "$BUILD_DIR" && pwd)/src/main/corres_viewer"
RUN_DIR="$BUILD_DIR/run"
mkdir -p "$RUN_DIR"
if [ ! -f "$RUN_DIR/blob_star.cons" ]; then
  cp examples/blob_star.cons "$RUN_DIR/blob_star.cons"
fi
cd "$RUN_DIR"
exec "$BIN" \
  "$ROOT/examples/blob.obj" "$ROOT/examples/star.obj" blob_star.cons "$@"
