#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs all tests (window tests included, leak checks off in those) plus one
# run of every fuzz target over its seed corpus. Sets up a fresh Debian 12
# machine first; no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-sanitize}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCT_SANITIZE=ON -DCT_BUILD_FUZZERS=ON -DCT_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)"
