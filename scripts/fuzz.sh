#!/usr/bin/env bash
# Fuzzes the file readers with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for a given time per target.
#   bash scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: readOBJ_fuzz readOFF_fuzz readPLY_fuzz readPLY_binary_fuzz
#          cons_file_fuzz load_mesh_fuzz (default: all).
# The growing corpus and any crashing input are kept under build-fuzz/
# (work-corpus/<target>, artifacts/<target>); the seed corpus in fuzz/corpus is
# only read. A crashing input belongs in fuzz/corpus/<target> and in a test
# once it is fixed. Exit status 1 when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
TARGETS=("$@")
if [ "${#TARGETS[@]}" -eq 0 ]; then
  TARGETS=(readOBJ_fuzz readOFF_fuzz readPLY_fuzz readPLY_binary_fuzz cons_file_fuzz load_mesh_fuzz)
fi

bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCT_BUILD_FUZZERS=ON -DCT_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${TARGETS[@]}"

dictionary() {
  case "$1" in
    readOBJ_fuzz) echo fuzz/dict/obj.dict ;;
    readOFF_fuzz) echo fuzz/dict/off.dict ;;
    readPLY_fuzz|readPLY_binary_fuzz) echo fuzz/dict/ply.dict ;;
    cons_file_fuzz) echo fuzz/dict/cons.dict ;;
    load_mesh_fuzz)
      cat fuzz/dict/obj.dict fuzz/dict/off.dict fuzz/dict/ply.dict > "$BUILD_DIR/mesh.dict"
      echo "$BUILD_DIR/mesh.dict" ;;
  esac
}

status=0
summary=()
for t in "${TARGETS[@]}"; do
  work="$BUILD_DIR/work-corpus/$t"
  artifacts="$BUILD_DIR/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  log="$BUILD_DIR/fuzz-$t.log"
  echo "fuzz: $t for ${SECONDS_PER_TARGET} s"
  if ! "$BUILD_DIR/fuzz/$t" "$work" "fuzz/corpus/$t" -dict="$(dictionary "$t")" \
      -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    status=1
    echo "fuzz: $t FAILED, see $log and $artifacts"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  summary+=("$t: ${runs:-?} runs, ${cov:-cov: ?} edges, corpus $(ls "$work" | wc -l) files")
done
printf '%s\n' "${summary[@]}"
exit $status
