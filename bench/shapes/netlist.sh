# Shapes of the netlist build: work per net must follow what the net adds
# to the answer (what a pattern or class decides is decided once, before
# the nets), a name many nets or pins view is kept once, and the unit pin
# total of a component is charged before each unit's list is built.

# One library symbol placed once, unit 1, with <count> common pins (unit 0)
# and <count> units of one pin each; the component's units hold about
# <count> squared pins, past the 250,000 of the pin total, and are refused.
# The control ("control") holds the same pins in unit 1.
gen_netlist_units_shape() {
  name=$1 count=$2 mode=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head U
    printf '(lib_symbols (symbol "Big:U" (property "Reference" "U")\n'
    awk -v n="$count" -v mode="$mode" 'BEGIN {
      pin = " (pin passive line (at %d 0 0) (length 1.27) (name \"P\") (number \"%s%d\"))\n"
      printf "(symbol \"U_%d_1\"\n", mode == "control" ? 1 : 0
      for (i = 1; i <= n; ++i) printf pin, i, "c", i
      if (mode == "control") for (i = 1; i <= n; ++i) printf pin, n + i, "o", i
      printf ")\n"
      if (mode != "control") for (u = 1; u <= n; ++u) { printf "(symbol \"U_%d_1\"", u; printf pin, n + u, "o", u; printf ")\n" }
    }'
    printf '))\n'
    printf '(symbol (lib_id "Big:U") (at 0 0 0) (unit 1) (uuid "u1") (property "Reference" "U1") (property "Value" "BIG"))\n)\n'
  } >"$dir/$name/top.vodur_sch"
  write_top_request "$name" 16777216
}
gen_netlist_units_5k() { gen_netlist_units_shape netlist_units_5k 5000 units; }
gen_netlist_units_10k() { gen_netlist_units_shape netlist_units_10k 10000 units; }
gen_netlist_units_20k() { gen_netlist_units_shape netlist_units_20k 20000 units; }
gen_netlist_units_5k_control() { gen_netlist_units_shape netlist_units_5k_control 5000 control; }
gen_netlist_units_10k_control() { gen_netlist_units_shape netlist_units_10k_control 10000 control; }
gen_netlist_units_20k_control() { gen_netlist_units_shape netlist_units_20k_control 20000 control; }

# <resistors> unconnected resistors (two nets each) and a project whose net
# settings are read from standard input.
write_netlist_project_bundle() {
  name=$1 resistors=$2 version=${3:-a0}
  mkdir -p "$dir/$name"
  cat >"$dir/$name/p.vodur_pro"
  {
    schematic_head R
    printf '%s\n' "$resistor_library"
    awk -v n="$resistors" -v f="$resistor_format" 'BEGIN { for (i = 1; i <= n; ++i) printf f, 20 * i, i, i }'
    printf ')\n'
  } >"$dir/$name/top.vodur_sch"
  write_top_request "$name" 268435456 "$version"
}

# One netclass pattern "a" naming a class of <bytes> bytes that the project
# does not declare, and 2 x <resistors> nets. The control ("control")
# holds the same bytes as a declared class's description, its pattern
# naming an undeclared class of one byte.
gen_netlist_undeclared_shape() {
  name=$1 bytes=$2 resistors=$3 mode=$4
  [ -s "$dir/$name.json" ] && return
  if [ "$mode" = control ]; then
    { printf '{"net_settings":{"classes":[{"name":"D","description":"'; repeat "$bytes" u
      printf '"}],"netclass_patterns":[{"pattern":"a","netclass":"b"}]}}\n'; }
  else
    { printf '{"net_settings":{"classes":[{"name":"D","description":"d"}],"netclass_patterns":[{"pattern":"a","netclass":"'
      repeat "$bytes" u; printf '"}]}}\n'; }
  fi | write_netlist_project_bundle "$name" "$resistors"
}
gen_netlist_undeclared_8k() { gen_netlist_undeclared_shape netlist_undeclared_8k 4000000 4000 case; }
gen_netlist_undeclared_16k() { gen_netlist_undeclared_shape netlist_undeclared_16k 4000000 8000 case; }
gen_netlist_undeclared_32k() { gen_netlist_undeclared_shape netlist_undeclared_32k 4000000 16000 case; }
gen_netlist_undeclared_8k_control() { gen_netlist_undeclared_shape netlist_undeclared_8k_control 4000000 4000 control; }
gen_netlist_undeclared_16k_control() { gen_netlist_undeclared_shape netlist_undeclared_16k_control 4000000 8000 control; }
gen_netlist_undeclared_32k_control() { gen_netlist_undeclared_shape netlist_undeclared_32k_control 4000000 16000 control; }

# One declared class of a <bytes>-byte name that the pattern "*" gives
# every one of 2 x <resistors> nets. The control ("control") declares a
# class "S" besides and its pattern names that one. At 8,000 nets the work
# of the matches passes 250,000: that pair runs as a1 requests.
gen_netlist_long_class_shape() {
  name=$1 bytes=$2 resistors=$3 mode=$4 version=${5:-a0}
  [ -s "$dir/$name.json" ] && return
  long=$(repeat "$bytes" k)
  target=$long
  [ "$mode" = control ] && target=S
  printf '{"net_settings":{"classes":[{"name":"%s"},{"name":"S"}],"netclass_patterns":[{"pattern":"*","netclass":"%s"}]}}\n' \
    "$long" "$target" | write_netlist_project_bundle "$name" "$resistors" "$version"
}
gen_netlist_long_class_2k() { gen_netlist_long_class_shape netlist_long_class_2k 100000 1000 case; }
gen_netlist_long_class_2k_control() { gen_netlist_long_class_shape netlist_long_class_2k_control 100000 1000 control; }
# Every net's class is charged to the retained bytes (256 MiB): twice the
# nets of a 100 KB class pass them, so the counts double with a 25 KB one.
gen_netlist_class_25k_2k() { gen_netlist_long_class_shape netlist_class_25k_2k 25000 1000 case; }
gen_netlist_class_25k_4k() { gen_netlist_long_class_shape netlist_class_25k_4k 25000 2000 case; }
gen_netlist_class_25k_8k_a1() { gen_netlist_long_class_shape netlist_class_25k_8k_a1 25000 4000 case a1; }
gen_netlist_class_25k_2k_control() { gen_netlist_long_class_shape netlist_class_25k_2k_control 25000 1000 control; }
gen_netlist_class_25k_4k_control() { gen_netlist_long_class_shape netlist_class_25k_4k_control 25000 2000 control; }
gen_netlist_class_25k_8k_a1_control() { gen_netlist_long_class_shape netlist_class_25k_8k_a1_control 25000 4000 control a1; }

# One symbol placed off the board whose Reference is <bytes> bytes, with
# <pins> pins at one point: one net of <pins> nodes. The control
# ("control") has the reference "U" and the same bytes in its Value.
gen_netlist_long_reference_shape() {
  name=$1 bytes=$2 pins=$3 mode=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head U
    printf '(lib_symbols (symbol "Big:U" (property "Reference" "U") (symbol "U_1_1"\n'
    awk -v n="$pins" 'BEGIN { for (i = 1; i <= n; ++i) printf " (pin passive line (at 0 0 0) (length 1.27) (name \"P\") (number \"%d\"))\n", i }'
    printf ')))\n'
    long=$(repeat "$bytes" r) reference=V value=V
    if [ "$mode" = control ]; then reference=U value=$long; else reference=$long; fi
    printf '(symbol (lib_id "Big:U") (at 0 0 0) (unit 1) (on_board no) (uuid "u1") (property "Reference" "%s") (property "Value" "%s"))\n)\n' \
      "$reference" "$value"
  } >"$dir/$name/top.vodur_sch"
  write_top_request "$name"
}
gen_netlist_long_reference_2k() { gen_netlist_long_reference_shape netlist_long_reference_2k 50000 2000 case; }
gen_netlist_long_reference_2k_control() { gen_netlist_long_reference_shape netlist_long_reference_2k_control 50000 2000 control; }
# Every pin's reference is charged to the connectivity's retained bytes:
# twice the pins of a 50 KB reference pass them, so the counts double with
# a 12.5 KB one.
gen_netlist_reference_12k_2k() { gen_netlist_long_reference_shape netlist_reference_12k_2k 12500 2000 case; }
gen_netlist_reference_12k_4k() { gen_netlist_long_reference_shape netlist_reference_12k_4k 12500 4000 case; }
gen_netlist_reference_12k_8k() { gen_netlist_long_reference_shape netlist_reference_12k_8k 12500 8000 case; }
gen_netlist_reference_12k_2k_control() { gen_netlist_long_reference_shape netlist_reference_12k_2k_control 12500 2000 control; }
gen_netlist_reference_12k_4k_control() { gen_netlist_long_reference_shape netlist_reference_12k_4k_control 12500 4000 control; }
gen_netlist_reference_12k_8k_control() { gen_netlist_long_reference_shape netlist_reference_12k_8k_control 12500 8000 control; }

# Each shape at its count, then two and four times it (the growth from the
# one before).
shape_case netlist_units_5k design-facts netlist_units_5k_control
shape_case netlist_units_10k design-facts netlist_units_10k_control netlist_units_5k
shape_case netlist_units_20k design-facts netlist_units_20k_control netlist_units_10k
shape_case netlist_undeclared_8k design-facts netlist_undeclared_8k_control
shape_case netlist_undeclared_16k design-facts netlist_undeclared_16k_control netlist_undeclared_8k
shape_case netlist_undeclared_32k design-facts netlist_undeclared_32k_control netlist_undeclared_16k
shape_case netlist_long_class_2k design-facts netlist_long_class_2k_control
shape_case netlist_class_25k_2k design-facts netlist_class_25k_2k_control
shape_case netlist_class_25k_4k design-facts netlist_class_25k_4k_control netlist_class_25k_2k
shape_case netlist_class_25k_8k_a1 design-facts-a1 netlist_class_25k_8k_a1_control netlist_class_25k_4k
shape_case netlist_long_reference_2k design-facts netlist_long_reference_2k_control
shape_case netlist_reference_12k_2k design-facts netlist_reference_12k_2k_control
shape_case netlist_reference_12k_4k design-facts netlist_reference_12k_4k_control netlist_reference_12k_2k
shape_case netlist_reference_12k_8k design-facts netlist_reference_12k_8k_control netlist_reference_12k_4k
