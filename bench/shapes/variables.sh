# Shapes of text-variable expansion, whose cost must follow the bytes it
# produces: a chain of project text variables, each holding 100 copies of a
# reference to the one before, expands a 5-byte value into tens of MB.

# A sheet of <count> resistors whose Value is <value> (written into the
# file as it stands: no quote or backslash in it).
variables_sheet() {
  count=$1 value=$2
  schematic_head R
  printf '%s\n' "$resistor_library"
  i=0
  while [ $i -lt "$count" ]; do
    printf '(symbol (lib_id "Device:R") (at %d 0 0) (unit 1) (uuid "r%d") (property "Reference" "R%d") (property "Value" "' \
      $((20 * i)) $i $((i + 1))
    cat "$value"
    printf '"))\n'
    i=$((i + 1))
  done
  printf ')\n'
}

# V0 of <v0> bytes and V1 to V3 of 100 references each to the one before;
# <count> resistors with the Value ${V3}, each 10^6 * <v0> bytes expanded.
# With <late> the Value ends in ${X0} as well, which reaches its one byte
# through X1 to X4 a pass after V3 is whole: that pass changes 5 bytes of
# a 60 MB text.
gen_vars_chain() {
  name=$1 v0=$2 count=$3 late=${4:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  awk -v v0="$v0" -v late="$late" 'BEGIN {
    printf "{\"meta\":{\"version\":1},\"text_variables\":{\"V0\":\""
    for (i = 0; i < v0; ++i) printf "%c", 97 + i % 26
    printf "\""
    for (level = 1; level <= 3; ++level) {
      printf ",\"V%d\":\"", level
      for (i = 0; i < 100; ++i) printf "${V%d}", level - 1
      printf "\""
    }
    if (late) {
      for (level = 0; level < 4; ++level) printf ",\"X%d\":\"${X%d}\"", level, level + 1
      printf ",\"X4\":\"x\""
    }
    printf "}}\n"
  }' >"$dir/$name/p.vodur_pro"
  printf '${V3}' >"$dir/$name.value"
  [ -n "$late" ] && printf '${X0}' >>"$dir/$name.value"
  variables_sheet "$count" "$dir/$name.value" >"$dir/$name/top.vodur_sch"
  rm -f "$dir/$name.value"
  write_top_request "$name"
}
gen_vars_chain_15m() { gen_vars_chain vars_chain_15m 15 1; }
gen_vars_chain_30m() { gen_vars_chain vars_chain_30m 30 1; }
gen_vars_chain_60m() { gen_vars_chain vars_chain_60m 60 1; }
# Two resistors of 60 MB each: the doubling past the one-text ceiling;
# four pass the work budget (256 MiB, the request's max_total_source_bytes)
# in the third.
gen_vars_chain_60m_x2() { gen_vars_chain vars_chain_60m_x2 60 2; }
gen_vars_chain_60m_x4() { gen_vars_chain vars_chain_60m_x4 60 4; }
gen_vars_chain_60m_late() { gen_vars_chain vars_chain_60m_late 60 1 late; }

# The control: the same final text written literally as the Value, with
# no project.
gen_vars_literal_60m() {
  name=vars_literal_60m
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  awk 'BEGIN { for (i = 0; i < 60; ++i) v0 = v0 sprintf("%c", 97 + i % 26)
               for (i = 0; i < 1000000; ++i) printf "%s", v0 }' >"$dir/$name.value"
  variables_sheet 1 "$dir/$name.value" >"$dir/$name/top.vodur_sch"
  rm -f "$dir/$name.value"
  write_top_request "$name"
}

# A project of one net class whose pattern is <bytes> literal characters,
# and a sheet of one wired resistor, whose net reaches the pattern: the
# match is charged before it is built and passes the work budget, so the
# pattern is refused however long. The control holds the same bytes as the
# class's description, with no pattern.
gen_netclass_pattern() {
  name=$1 bytes=$2 control=${3:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    if [ -n "$control" ]; then
      printf '{"meta":{"version":1},"net_settings":{"classes":[{"description":"'
      repeat "$bytes" a
      printf '","name":"C"}]}}\n'
    else
      printf '{"meta":{"version":1},"net_settings":{"classes":[{"name":"C"}],"netclass_patterns":[{"netclass":"C","pattern":"'
      repeat "$bytes" a
      printf '"}]}}\n'
    fi
  } >"$dir/$name/p.vodur_pro"
  {
    schematic_head R
    printf '%s\n' "$resistor_library"
    printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "10k"))\n'
    printf '(wire (pts (xy 0 0) (xy 0 -10)) (uuid "w1"))\n(label "N" (at 0 -10 0) (uuid "l1"))\n)\n'
  } >"$dir/$name/top.vodur_sch"
  write_top_request "$name"
}
gen_netclass_pattern_4m() { gen_netclass_pattern netclass_pattern_4m 4000000; }
gen_netclass_pattern_8m() { gen_netclass_pattern netclass_pattern_8m 8000000; }
gen_netclass_pattern_8m_control() { gen_netclass_pattern netclass_pattern_8m_control 8000000 1; }

shape_case vars_chain_15m design-facts
shape_case vars_chain_30m design-facts - vars_chain_15m
shape_case vars_chain_60m design-facts vars_literal_60m vars_chain_30m
shape_case vars_chain_60m_x2 design-facts - vars_chain_60m
shape_case vars_chain_60m_x4 design-facts - vars_chain_60m_x2
shape_case vars_chain_60m_late design-facts vars_chain_60m
shape_case netclass_pattern_4m design-facts
shape_case netclass_pattern_8m design-facts netclass_pattern_8m_control netclass_pattern_4m
