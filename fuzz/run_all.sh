#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 60),
# starting from its seed corpus in fuzz/corpus/<target>/. New inputs go to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/<target>/;
# a line per target tells its executions. Exit status 1 when any target
# found something.
#
#   fuzz/run_all.sh [SECONDS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(capture settings cmdline fixdate recfmt yearrule fileend numbers namecache namecache_listing mend)

# FUZZ_NO_BUILD=1 runs what build-fuzz/ holds (several runs at once).
[ -n "${FUZZ_NO_BUILD:-}" ] || fuzz/build.sh >/dev/null || exit 2
# Leaks are looked for; a container without ptrace still lets LeakSanitizer
# run at exit. Abort on the first report of either sanitizer.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

declare -A maxlen=([capture]=65536 [settings]=4096 [cmdline]=4096 [fixdate]=64 [recfmt]=600 [yearrule]=9 [fileend]=8192 [numbers]=256 [namecache]=72 [namecache_listing]=72 [mend]=9000)
status=0
summary=()
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  artifacts=build-fuzz/artifacts/$t
  mkdir -p "$work" "$artifacts"
  log=build-fuzz/fuzz-$t.log
  build-fuzz/fuzz/fuzz_$t "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=1024 -max_len="${maxlen[$t]}" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1
  rc=$?
  execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  rate=$(grep -m1 'stat::average_exec_per_sec' "$log" | awk '{print $2}')
  line="$t: ${execs:-?} executions in ${seconds}s (${rate:-?}/s), corpus $(ls "$work" | wc -l) inputs"
  if [ $rc -ne 0 ]; then
    line="$line, FOUND SOMETHING (exit $rc), see $log and $artifacts/"
    status=1
  fi
  echo "$line"
  summary+=("$line")
done
exit $status
