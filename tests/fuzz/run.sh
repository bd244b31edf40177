#!/usr/bin/env bash
# Builds the SMF reader fuzzer with clang in BUILD_DIR and runs it for SECONDS
# on a seed corpus written by our own writer. Exits non-zero on a finding
# (crash, sanitizer report, broken invariant, input that runs too long).
# Usage: tests/fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir=$1
seconds=$2
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DBUILD_FUZZERS=ON -DBUILD_GUI=OFF -DVM_TESTS=OFF -DBUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --target smf_reader_fuzz smf_fuzz_seeds

fuzz_bin=$build_dir/tests/fuzz
corpus=$build_dir/fuzz-corpus/smf_reader
artifacts=$build_dir/fuzz-artifacts/
mkdir -p "$corpus" "$artifacts"
"$fuzz_bin/smf_fuzz_seeds" "$corpus"

# New inputs found on the way are kept in the corpus for the next run.
"$fuzz_bin/smf_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus"
