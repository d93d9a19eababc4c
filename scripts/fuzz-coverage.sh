#!/usr/bin/env bash
# Line coverage of the readers' sources reached by each fuzz target's corpus
# (seed corpus plus what scripts/fuzz.sh grew in build-fuzz/work-corpus).
#   bash scripts/fuzz-coverage.sh [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
TARGETS=("$@")
if [ "${#TARGETS[@]}" -eq 0 ]; then
  TARGETS=(readOBJ_fuzz readOFF_fuzz readPLY_fuzz readPLY_binary_fuzz cons_file_fuzz load_mesh_fuzz)
fi
bash scripts/install-deps.sh >/dev/null
BUILD_DIR=${BUILD_DIR:-build-fuzz-coverage}
WORK=${WORK:-build-fuzz/work-corpus}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCT_BUILD_FUZZERS=ON -DCT_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${TARGETS[@]}" >/dev/null

sources() {
  case "$1" in
    readOBJ_fuzz) echo src/igl/readOBJ.cpp src/igl/mesh_file_parsing.cpp ;;
    readOFF_fuzz) echo src/igl/readOFF.cpp src/igl/mesh_file_parsing.cpp ;;
    readPLY_fuzz|readPLY_binary_fuzz) echo src/igl/readPLY.cpp src/igl/mesh_file_parsing.cpp ;;
    cons_file_fuzz) echo src/correspondence/corres_cons_file.cpp ;;
    load_mesh_fuzz) echo src/main/load_mesh.cpp src/igl/readOBJ.cpp src/igl/readOFF.cpp \
                         src/igl/readPLY.cpp src/igl/mesh_file_parsing.cpp ;;
  esac
}

for t in "${TARGETS[@]}"; do
  profiles="$BUILD_DIR/profiles/$t"
  rm -rf "$profiles" && mkdir -p "$profiles"
  corpora=("fuzz/corpus/$t")
  [ -d "$WORK/$t" ] && corpora+=("$WORK/$t")
  LLVM_PROFILE_FILE="$profiles/%p.profraw" "$BUILD_DIR/fuzz/$t" -runs=0 -close_fd_mask=3 \
    "${corpora[@]}" >/dev/null 2>&1
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
  echo "== $t"
  # shellcheck disable=SC2046
  llvm-cov report "$BUILD_DIR/fuzz/$t" -instr-profile="$profiles/merged.profdata" $(sources "$t") \
    | awk 'NR==1 || /\.cpp/ || /^TOTAL/'
done
