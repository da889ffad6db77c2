#!/bin/sh
# Whole sarvel-native processes against `openssl dgst -sha256` of the same
# bytes, in the same run: elapsed time (best of $BENCH_RUNS), the ratio to
# SHA-256, and the engine's peak resident size.
#
#   bench/process_bench.sh [path/to/sarvel-native] [case-name...]
#
# Inputs are generated into $BENCH_DIR (a fresh temporary directory unless
# set; kept when set). Every engine run is capped at $BENCH_AS_LIMIT_MIB of
# address space, so a runaway case ends with an envelope instead of taking
# the machine's memory.
#
# Adding a case: write a gen_<name> function that leaves the request in
# $dir/<name>.json (and any bundle files under $dir/<name>/), then add a
# line at the end: `bench_case <name> <command> <file|pipe>`.
set -eu

ENGINE=${1:-build/rel/sarvel-native}
[ $# -gt 0 ] && shift
RUNS=${BENCH_RUNS:-3}
AS_LIMIT_MIB=${BENCH_AS_LIMIT_MIB:-2048}
if [ -n "${BENCH_DIR:-}" ]; then
  dir=$BENCH_DIR
  mkdir -p "$dir"
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/sarvel-process-bench-XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi
[ -x "$ENGINE" ] || { echo "no engine at $ENGINE" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time at /usr/bin/time" >&2; exit 2; }
command -v openssl >/dev/null || { echo "needs openssl" >&2; exit 2; }

# --- generators -------------------------------------------------------------

# `n` copies of the character `c`.
repeat() { awk -v n="$1" -v c="$2" 'BEGIN { s = ""; while (length(s) < n) s = s c; printf "%s", substr(s, 1, n) }'; }

# A render-svg request of about 200 MiB: nested objects and long strings,
# with one stray byte after the value, so the pre-scan walks the whole text
# and then fails with "trailing characters".
gen_svg_200m() {
  out=$dir/svg_200m.json
  [ -s "$out" ] && return
  long=$(repeat 900 s)
  awk -v long="$long" 'BEGIN {
    for (i = 0; i < 1024; ++i)
      printf ",{\"id\":%d,\"shape\":{\"kind\":\"path\",\"points\":[[1,2],[3.5,-4]],\"label\":\"%s\"},\"on\":true}", i, long
  }' >"$dir/chunk"
  { printf '[{"first":null}'
    i=0; while [ $i -lt 209 ]; do cat "$dir/chunk"; i=$((i + 1)); done
    printf ']x'; } >"$out"
  rm -f "$dir/chunk"
}

# Writes $dir/<name>.json, a design-facts request for every *.vodur_sch under
# $dir/<name>/ with <root> as the root schematic.
write_design_request() {
  name=$1 root=$2
  bundle=$dir/$name
  slots="" sources="" slot=0
  for f in $(cd "$bundle" && ls); do
    bytes=$(wc -c <"$bundle/$f" | tr -d ' ')
    sep=$([ $slot -gt 0 ] && echo , || true)
    slots="$slots$sep{\"path\":\"$f\",\"slot\":$slot}"
    sources="$sources$sep{\"kind\":\"schematic\",\"path\":\"$f\",\"slot\":$slot,\"source_bytes\":\"$bytes\"}"
    slot=$((slot + 1))
  done
  printf '{"bundle_root":"%s","file_slots":[%s],"limits":{"max_output_bytes":"268435456","max_path_bytes":4096,"max_source_bytes":"67108864","max_sources":4096,"max_total_source_bytes":"268435456"},"manifest":{"root_schematic_path":"%s","schema":"sarvel.source_bundle_manifest.a0","sources":[%s],"type":"sarvel.source_bundle_manifest","version":"a0"},"netlist":{"date":"2026-01-01","source_path":"%s","tool":"bench"},"type":"sarvel.native.design_facts.request","version":"a0"}' \
    "$bundle" "$slots" "$root" "$sources" "$root" >"$dir/$name.json"
}

# (sheet ...) placing <file> with a uuid and a name of <bytes> bytes each,
# told apart by their first letter.
sheet_form() {
  printf '(sheet (at 10 10) (size 20 20) (uuid "%s%s") (property "Sheetname" "%s%s") (property "Sheetfile" "%s"))\n' \
    "$2" "$(repeat "$(($3 - 1))" u)" "$2" "$(repeat "$(($3 - 1))" n)" "$1"
}

schematic_head() { printf '(vodur_sch (version 20231120) (generator "bench") (uuid "%s")\n' "$1"; }

# 17 levels below the root, each sheet placing the next level twice, with
# 230-byte uuids and names: 2^18 - 1 occurrences, past the occurrence limit.
gen_hier_19k() {
  name=hier_19k
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  i=0
  while [ $i -le 17 ]; do
    {
      schematic_head "R$i"
      if [ $i -lt 17 ]; then
        sheet_form "s$((i + 1)).vodur_sch" a 230
        sheet_form "s$((i + 1)).vodur_sch" b 230
      fi
      printf ')\n'
    } >"$dir/$name/s$i.vodur_sch"
    i=$((i + 1))
  done
  write_design_request $name s0.vodur_sch
}

# The root places a child 500 times, the child places an empty leaf 499
# times; sheet uuids and names of 1,000 bytes.
gen_hier_2m() {
  name=hier_2m
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  place() {
    awk -v n="$1" -v file="$2" -v pad="$(repeat 995 p)" 'BEGIN {
      for (i = 0; i < n; ++i)
        printf "(sheet (at 10 10) (size 20 20) (uuid \"u%04d%s\") (property \"Sheetname\" \"n%04d%s\") (property \"Sheetfile\" \"%s\"))\n", i, pad, i, pad, file
    }'
  }
  { schematic_head R; place 500 child.vodur_sch; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  { schematic_head C; place 499 leaf.vodur_sch; printf ')\n'; } >"$dir/$name/child.vodur_sch"
  { schematic_head L; printf ')\n'; } >"$dir/$name/leaf.vodur_sch"
  write_design_request $name a_top.vodur_sch
}

# A placed symbol whose child form has a <head>-byte head and holds <pins>
# (pin) forms.
gen_symbol_head() {
  name=$1 head=$2 pins=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    printf '(symbol (lib_id "Device:R") (%s' "$(repeat "$head" H)"
    awk -v n="$pins" 'BEGIN { for (i = 0; i < n; ++i) printf " (pin)" }'
    printf '))\n)\n'
  } >"$dir/$name/top.vodur_sch"
  write_design_request "$name" top.vodur_sch
}
gen_head_64k() { gen_symbol_head head_64k 65536 15000; }
gen_head_1m() { gen_symbol_head head_1m 1048560 4000; }
gen_head_1m_many() { gen_symbol_head head_1m_many 1048560 20000; }

# 100,000 components over reused sheets: the root places a middle sheet 40
# times, the middle sheet places a leaf 50 times, the leaf holds 50 one-pin
# test points joined in fives. One pin each keeps the terminal and link rows
# (one per pin and one per component) below their 250,000 limit. The pin is
# not drawn (length 0, its number hidden, as test points usually are), so it
# takes no artifact link of its own, and the texts are short: that keeps the
# whole result, graph and netlist, below the 256 MiB output ceiling, which a
# request cannot raise. An a1 request.
gen_design_100k() {
  name=design_100k
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  place() {
    awk -v n="$1" -v file="$2" -v tag="$3" 'BEGIN {
      for (i = 0; i < n; ++i)
        printf "(sheet (at %d 10) (size 20 20) (uuid \"%s%02d\") (property \"Sheetname\" \"%s%02d\") (property \"Sheetfile\" \"%s\"))\n", 30 * i, tag, i, tag, i, file
    }'
  }
  { schematic_head R; place 40 m.vodur_sch m; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  { schematic_head M; place 50 l.vodur_sch l; printf ')\n'; } >"$dir/$name/m.vodur_sch"
  {
    schematic_head L
    printf '(lib_symbols (symbol "Device:TP" (pin_numbers hide) (property "Reference" "TP") (symbol "TP_0_1"\n'
    printf '  (pin passive line (at 0 0 0) (length 0) (name "~") (number "1")))))\n'
    awk 'BEGIN {
      for (i = 0; i < 50; ++i)
        printf "(symbol (lib_id \"Device:TP\") (at %d 0 0) (unit 1) (uuid \"t%02d\") (property \"Reference\" \"TP%d\") (property \"Value\" \"TP\"))\n", 10 * int(i / 5), i, i + 1
      printf "(label \"IN\" (at 0 0 0) (uuid \"lin\"))\n"
    }'
    printf ')\n'
  } >"$dir/$name/l.vodur_sch"
  write_design_request $name a_top.vodur_sch
  sed -i 's/"type":"sarvel.native.design_facts.request","version":"a0"}$/"resource_profile":"design-facts-bounded-a1","type":"sarvel.native.design_facts.request","version":"a1"}/' "$dir/$name.json"
}

# The same bundle as an a0 request, for design-facts.
gen_design_100k_a0() {
  (gen_design_100k)
  [ -s "$dir/design_100k_a0.json" ] && return
  sed 's/"resource_profile":"design-facts-bounded-a1",//; s/"version":"a1"}$/"version":"a0"}/' \
    "$dir/design_100k.json" >"$dir/design_100k_a0.json"
}

# --- measuring ---------------------------------------------------------------

now_ns() { date +%s%N; }

# Runs "$@" with standard input from <input> (a file, or `cat` through a
# pipe); prints "<seconds> <peak KiB>" of the best run.
measure() {
  mode=$1 input=$2
  shift 2
  best="" best_rss=0
  r=0
  while [ $r -lt "$RUNS" ]; do
    start=$(now_ns)
    if [ "$mode" = pipe ]; then
      cat "$input" | /usr/bin/time -o "$dir/time.out" -f %M "$@" >/dev/null 2>"$dir/stderr.out" || true
    else
      /usr/bin/time -o "$dir/time.out" -f %M "$@" <"$input" >/dev/null 2>"$dir/stderr.out" || true
    fi
    end=$(now_ns)
    ns=$((end - start))
    rss=$(tail -n 1 "$dir/time.out")
    if [ -z "$best" ] || [ $ns -lt $best ]; then best=$ns; best_rss=$rss; fi
    r=$((r + 1))
  done
  echo "$best $best_rss"
}

# The bytes a case reads: its request, then its bundle's files.
case_bytes() {
  cat "$dir/$1.json"
  if [ -d "$dir/$1" ]; then
    for f in $(cd "$dir/$1" && ls); do cat "$dir/$1/$f"; done
  fi
}

printf '%-14s %-12s %-5s %12s %10s %10s %7s %12s %12s  %s\n' \
  case command mode bytes engine_s sha256_s ratio peak_MiB limit_MiB outcome

bench_case() {
  name=$1 command=$2 mode=$3
  [ -z "$selected" ] || case " $selected " in *" $name "*) ;; *) return 0 ;; esac
  "gen_$name"
  case_bytes "$name" >"$dir/$name.all"
  bytes=$(wc -c <"$dir/$name.all" | tr -d ' ')
  set -- $(measure "$mode" "$dir/$name.json" sh -c "ulimit -v $((AS_LIMIT_MIB * 1024)); exec \"\$0\" \"\$@\"" "$ENGINE" "$command")
  engine_ns=$1 engine_kib=$2
  outcome=$(head -c 200 "$dir/stderr.out" | sed -n 's/.*"message":"\([^"]*\)".*/\1/p')
  set -- $(measure "$mode" "$dir/$name.all" openssl dgst -sha256)
  sha_ns=$1
  rm -f "$dir/$name.all"
  # The peak memory allowed: 1.1 times the request plus 16 MiB for
  # render-svg, 64 MiB + 4 bytes per input byte for bundles.
  if [ "$command" = render-svg ]; then
    limit=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b * 1.1 / 1048576 + 16 }')
  else
    limit=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", 64 + b * 4 / 1048576 }')
  fi
  awk -v n="$name" -v c="$command" -v m="$mode" -v b="$bytes" -v e="$engine_ns" -v s="$sha_ns" -v k="$engine_kib" \
    -v l="$limit" -v o="$outcome" 'BEGIN {
      printf "%-14s %-12s %-5s %12d %10.3f %10.3f %7.2f %12.1f %12s  %s\n", n, c, m, b, e / 1e9, s / 1e9, e / s, k / 1024, l, o
    }'
}

# A case whose result is kept: the engine's time and peak memory, the result
# size, and SHA-256 over the result bytes, all from the same run.
result_case() {
  name=$1 command=$2
  [ -z "$selected" ] || case " $selected " in *" $name "*) ;; *) return 0 ;; esac
  "gen_$name"
  start=$(now_ns)
  sh -c "ulimit -v $((AS_LIMIT_MIB * 1024)); exec /usr/bin/time -o \"$dir/time.out\" -f %M \"\$0\" \"\$@\"" \
    "$ENGINE" "$command" <"$dir/$name.json" >"$dir/$name.result" 2>"$dir/stderr.out" || true
  end=$(now_ns)
  kib=$(tail -n 1 "$dir/time.out")
  result_bytes=$(wc -c <"$dir/$name.result" | tr -d ' ')
  sha_start=$(now_ns)
  openssl dgst -sha256 "$dir/$name.result" >/dev/null
  sha_end=$(now_ns)
  outcome=$(head -c 200 "$dir/stderr.out" | sed -n 's/.*"message":"\([^"]*\)".*/\1/p')
  awk -v n="$name" -v c="$command" -v e="$((end - start))" -v k="$kib" -v b="$result_bytes" \
    -v s="$((sha_end - sha_start))" -v o="${outcome:-ok}" 'BEGIN {
      printf "%-14s %-16s engine_s %.3f peak_MiB %.1f result_bytes %d result_sha256_s %.3f  %s\n", n, c, e / 1e9, k / 1024, b, s / 1e9, o
    }'
  rm -f "$dir/$name.result"
}

selected="$*"
bench_case svg_200m render-svg file
bench_case svg_200m render-svg pipe
bench_case hier_19k design-facts file
bench_case hier_2m design-facts file
bench_case head_64k design-facts file
bench_case head_1m design-facts file
bench_case head_1m_many design-facts file
result_case design_100k_a0 design-facts
result_case design_100k design-facts-a1
