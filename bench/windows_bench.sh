#!/bin/sh
# The Windows engine under wine beside the Linux engine, on the same
# requests: the handshakes, the examples and the requests of
# bench/process_bench.sh. For each, whether the two answers are the same
# bytes (standard output, standard error and exit status), then each
# engine's median time over $BENCH_RUNS runs (3 unless set), their ratio
# and each one's largest peak resident size, as information.
#
#   bench/windows_bench.sh LINUX_ENGINE WINDOWS_ENGINE [case-name...]
#
# The case names select bench requests as bench/process_bench.sh does
# (`flood` and `shapes` name groups); the handshakes and examples always
# run, and two design-facts requests that end in an io error. The
# requests are generated into $BENCH_DIR (a fresh temporary
# directory unless set; kept and reused when set), with the bench tools
# beside the Linux engine ($BENCH_BIN overrides). The Windows engine reads a
# design-facts request whose bundle_root is the same directory in wine's
# form (/tmp/x as Z:\tmp\x).
#
# An answer is "same", "platform" when the two differ only in the system's
# description that ends an io error's message (both descriptions are
# printed), or "DIFFER". The Linux engine runs under an address-space cap
# of $BENCH_AS_LIMIT_MIB (2048 unless set), as in bench/process_bench.sh;
# wine, which reserves its own address space, runs without one. $WINE is
# the wine to run (wine unless set); start one persistent wineserver first
# (`wineserver -p`), or every process pays for starting it. A run longer
# than $BENCH_TIMEOUT seconds (600 unless set) is stopped and counts as
# "timeout". The exit status is 1 when an answer differs.
set -eu

[ $# -ge 2 ] || { echo "usage: $0 LINUX_ENGINE WINDOWS_ENGINE [case-name...]" >&2; exit 2; }
linux=$1 windows=$2
shift 2
here=$(dirname "$0")
RUNS=${BENCH_RUNS:-3}
WINE=${WINE:-wine}
AS_LIMIT_MIB=${BENCH_AS_LIMIT_MIB:-2048}
TIMEOUT=${BENCH_TIMEOUT:-600}
[ -x "$linux" ] || { echo "no engine at $linux" >&2; exit 2; }
[ -f "$windows" ] || { echo "no engine at $windows" >&2; exit 2; }
command -v "$WINE" >/dev/null || { echo "needs $WINE" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time at /usr/bin/time" >&2; exit 2; }
dir=${BENCH_DIR:-}
[ -n "$dir" ] || { dir=$(mktemp -d "${TMPDIR:-/tmp}/sarvel-windows-bench-XXXXXX"); trap 'rm -rf "$dir"' EXIT; }
# Bundle roots are absolute paths.
mkdir -p "$dir"
dir=$(cd "$dir" && pwd -P)
work=$dir/windows-bench
mkdir -p "$work"
differ=0

# The JSON text of <posix path> as wine names it: Z: and backslashes.
windows_path() { printf 'Z:%s' "$1" | sed 's|/|\\\\|g'; }

# <in> to <out> with its "bundle_root":"<from>" made "bundle_root":"<to>",
# both JSON texts; every other byte kept.
replace_root() {
  FROM="\"bundle_root\":\"$3\"" TO="\"bundle_root\":\"$4\"" \
    perl -0777 -pe 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$1" >"$2"
}

now_ns() { date +%s%N; }

# Runs engine <which> (linux or windows) with <command> on <input> in
# <mode> (file or pipe), answers to $work/<which>.out, .err and .status;
# prints "<nanoseconds> <peak KiB>".
run_engine() {
  which=$1 command=$2 input=$3 mode=$4
  if [ "$which" = linux ]; then set -- "$linux" "$command"; else set -- "$WINE" "$windows" "$command"; fi
  : >"$work/time"
  start=$(now_ns)
  # The cap is set in a subshell, not by a shell of its own, so that both
  # engines start through the same programs.
  (
    [ "$which" = windows ] || ulimit -v $((AS_LIMIT_MIB * 1024))
    status=0
    if [ "$mode" = pipe ]; then
      cat "$input" | timeout "$TIMEOUT" /usr/bin/time -o "$work/time" -f %M "$@" \
        >"$work/$which.out" 2>"$work/$which.err" || status=$?
    else
      timeout "$TIMEOUT" /usr/bin/time -o "$work/time" -f %M "$@" <"$input" \
        >"$work/$which.out" 2>"$work/$which.err" || status=$?
    fi
    echo "$status" >"$work/$which.status"
  )
  end=$(now_ns)
  # GNU time notes a non-zero status before the figure, and leaves none
  # when the timeout ends it.
  kib=$(tail -n 1 "$work/time" | tr -cd 0-9)
  echo "$((end - start)) ${kib:-0}"
}

# The middle of the numbers on standard input (the mean of the two middle
# ones for an even count).
median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# An io error's message with its description after the context cut off.
platform_blind() {
  sed 's/^\({"kind":"io","message":"[^":]*: \).*\(","type":"sarvel\.native\.error","version":"a0"}\)$/\1\2/' "$1"
}
description() { sed -n 's/^{"kind":"io","message":"[^":]*: \(.*\)","type":"sarvel\.native\.error".*/\1/p' "$1"; }

printf '%-26s %-15s %-5s %11s %9s %9s %7s %9s %9s %-8s %s\n' \
  case command mode request_B linux_s windows_s ratio linux_MiB win_MiB answers outcome

# <name> <command> <mode> <linux request> <windows request>: the answers of
# the first runs compared, the engines alternating run by run.
compare_case() {
  name=$1 command=$2 mode=$3 linux_input=$4 windows_input=$5
  : >"$work/linux.times"
  : >"$work/windows.times"
  linux_kib=0 windows_kib=0 r=0 timed_out=""
  while [ $r -lt "$RUNS" ]; do
    for which in linux windows; do
      input=$linux_input
      [ $which = windows ] && input=$windows_input
      set -- $(run_engine $which "$command" "$input" "$mode")
      echo "$1" >>"$work/$which.times"
      if [ $which = linux ]; then
        [ "$2" -gt $linux_kib ] && linux_kib=$2
      else
        [ "$2" -gt $windows_kib ] && windows_kib=$2
      fi
      [ "$(cat "$work/$which.status")" = 124 ] && timed_out=1
      if [ $r = 0 ]; then
        for part in out err status; do mv "$work/$which.$part" "$work/$which.first.$part"; done
      fi
    done
    # A run that timed out is not repeated.
    [ -z "$timed_out" ] || break
    r=$((r + 1))
  done
  detail=""
  if [ -n "$timed_out" ]; then
    answers=timeout
  elif cmp -s "$work/linux.first.out" "$work/windows.first.out" &&
     cmp -s "$work/linux.first.status" "$work/windows.first.status"; then
    if cmp -s "$work/linux.first.err" "$work/windows.first.err"; then
      answers=same
    elif [ "$(platform_blind "$work/linux.first.err")" = "$(platform_blind "$work/windows.first.err")" ]; then
      answers=platform
      detail="linux: $(description "$work/linux.first.err") | windows: $(description "$work/windows.first.err")"
    else
      answers=DIFFER
    fi
  else
    answers=DIFFER
  fi
  if [ $answers = DIFFER ]; then
    differ=1
    for part in out err status; do
      cmp -s "$work/linux.first.$part" "$work/windows.first.$part" || detail="$detail std$part"
    done
    detail="differ in:$detail; linux status $(cat "$work/linux.first.status"), windows status $(cat "$work/windows.first.status")"
    # The two answers are kept for a look.
    for which in linux windows; do
      for part in out err; do cp "$work/$which.first.$part" "$work/$name.$mode.$which.$part"; done
    done
  fi
  outcome=$(head -c 1000 "$work/linux.first.err" | sed -n 's/.*"message":"\([^"]*\)".*/\1/p')
  awk -v n="$name" -v c="$command" -v m="$mode" -v b="$(wc -c <"$linux_input" | tr -d ' ')" \
    -v l="$(median <"$work/linux.times")" -v w="$(median <"$work/windows.times")" -v lk="$linux_kib" \
    -v wk="$windows_kib" -v a="$answers" -v o="${outcome:-ok}" -v d="$detail" 'BEGIN {
      printf "%-26s %-15s %-5s %11d %9.3f %9.3f %7.2f %9.1f %9.1f %-8s %s%s\n", n, c, m, b, l / 1e9, w / 1e9,
        (l > 0 ? w / l : 0), lk / 1024, wk / 1024, a, o, (d == "" ? "" : "  [" d "]")
    }'
  rm -f "$work"/linux.first.* "$work"/windows.first.*
}

# The handshakes: nothing but the start of a process, wine's cost included.
for handshake in handshake handshake-a1 handshake-a2; do
  compare_case "$handshake" "$handshake" file /dev/null /dev/null
done

# The examples, the bundle root filled in as scripts/demo does.
examples=$(cd "$here/../examples" && pwd -P)
for example in "$examples"/*.json; do
  base=$(basename "$example" .json)
  case $base in
    render-svg-*) command=render-svg ;;
    *) command=${base%-request} ;;
  esac
  replace_root "$example" "$work/$base.json" @BUNDLE_ROOT@ "$examples/bundle"
  replace_root "$example" "$work/$base.windows.json" @BUNDLE_ROOT@ "$(windows_path "$examples/bundle")"
  compare_case "example:${base%-request}" "$command" file "$work/$base.json" "$work/$base.windows.json"
done

# Two io errors, whose descriptions are the system's: a bundle root that is
# not there, and the example's bundle without its schematic.
rm -rf "$work/no-schematic"
mkdir "$work/no-schematic"
cp "$examples"/bundle/*.vodur_pro "$work/no-schematic/"
for missing in no-such-bundle no-schematic; do
  replace_root "$examples/design-facts-request.json" "$work/$missing.json" @BUNDLE_ROOT@ "$work/$missing"
  replace_root "$examples/design-facts-request.json" "$work/$missing.windows.json" @BUNDLE_ROOT@ \
    "$(windows_path "$work/$missing")"
  compare_case "io:$missing" design-facts file "$work/$missing.json" "$work/$missing.windows.json"
done

# The bench requests, generated by bench/process_bench.sh.
BENCH_LIST=1 BENCH_DIR=$dir sh "$here/process_bench.sh" "$linux" "$@" >"$work/list"
while read -r name command mode; do
  request=$dir/$name.json
  windows_request=$request
  case $command in
    design-facts*)
      root=$(head -c 8192 "$request" | sed -n 's/^{"bundle_root":"\([^"]*\)".*/\1/p')
      windows_request=$work/$name.windows.json
      replace_root "$request" "$windows_request" "$root" "$(windows_path "$root")"
      ;;
  esac
  compare_case "$name" "$command" "$mode" "$request" "$windows_request"
  [ "$windows_request" = "$request" ] || rm -f "$windows_request"
done <"$work/list"
exit $differ
