#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a given time on a corpus
# seeded from the example data and the test fixtures. Fails when any target finds a crash,
# a hang or a sanitizer report.
# usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
set -u
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_names fuzz_data fuzz_data_inferred fuzz_data_plain fuzz_hyp fuzz_grammar fuzz_learn fuzz_predict)
build=build-fuzz
CXX=clang++ cmake -S . -B $build -DFUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null || exit 1
cmake --build $build -j "${JOBS:-4}" --target "${targets[@]}" >/dev/null || exit 1

seeds() { # the fixture files for one target
  local pat
  case $1 in
    fuzz_names) pat='*.names' ;;
    fuzz_data|fuzz_data_inferred|fuzz_data_plain) pat='*.data *.test stdin' ;;
    fuzz_hyp) pat='*.hyp' ;;
    fuzz_grammar) pat='*.gram *.grammar' ;;
    *) pat='' ;; # the joined seeds below
  esac
  for p in $pat; do find examples tests -type f -name "$p" 2>/dev/null; done
  [ -d fuzz/seeds/$1 ] && find fuzz/seeds/$1 -type f
}

# The inputs of the targets that take several files at once, each a "%%"-separated join of
# the files of one example stem (the data cut to its first 60 examples), written to corpus.
joined_seeds() {
  local target=$1 corpus=$2 names stem
  for names in examples/*.names; do
    stem=${names%.names}
    [ -f "$stem.data" ] || continue
    case $target in
      fuzz_learn) { cat "$names"; echo '%%'; head -60 "$stem.data"; } ;;
      fuzz_predict)
        [ -f "$stem.hyp" ] || continue
        { cat "$names"; echo '%%'; cat "$stem.hyp"; echo '%%'; head -60 "$stem.data"; } ;;
    esac >"$corpus/seed-$(basename "$stem")"
  done
}

fail=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus" $build/artifacts
  seeds "$t" | while read -r f; do cp "$f" "$corpus/seed-$(echo "$f" | tr / _)"; done
  case $t in fuzz_learn|fuzz_predict) joined_seeds "$t" "$corpus" ;; esac
  echo "== $t: $secs s"
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=0 \
    $build/bin/$t -close_fd_mask=2 -max_total_time="$secs" -max_len=8192 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=$build/artifacts/$t- "$corpus" >$build/$t.log 2>&1
  rc=$?
  grep -E '^#[0-9]+' $build/$t.log | tail -1
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' $build/$t.log | tr '\n' ' '
  echo
  if [ $rc -ne 0 ]; then
    echo "!! $t failed (status $rc); see $build/$t.log and $build/artifacts/"
    grep -E 'ERROR|SUMMARY' $build/$t.log | head -5
    fail=1
  fi
done
exit $fail
