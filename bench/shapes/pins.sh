# Shapes of pin naming and symbol terminals: what derives from a placed
# symbol or a library symbol alone (its unit count, its pin entries by
# number, the units that hold pins) must be computed once, not per
# occurrence or per terminal.

# The root places <outer> copies of a middle sheet, the middle sheet
# <inner> copies of a leaf holding one resistor (2 library pins) with
# <count> items of a <kind>: "entries", pin entries ("1" .. "<count>", each
# with a uuid) in the placed form; "jumpers", members of a jumper group of
# the library symbol; "stacked", empty items of the stacked number of its
# first pin ("[1,,,...]", which stands for pin 1 alone). The control
# (<count> 2) holds two of them.
gen_pin_reuse_shape() {
  name=$1 outer=$2 inner=$3 count=$4 kind=$5
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  { schematic_head R; sheet_copies "$outer" m.vodur_sch m%03d m%03d; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  { schematic_head M; sheet_copies "$inner" l.vodur_sch l%03d l%03d; printf ')\n'; } >"$dir/$name/m.vodur_sch"
  {
    schematic_head L
    awk -v n="$count" -v kind="$kind" 'BEGIN {
      printf "(lib_symbols (symbol \"Device:R\" (property \"Reference\" \"R\")"
      if (kind == "jumpers") {
        printf " (jumper_pin_groups ("
        for (i = 1; i <= n; ++i) printf " \"%d\"", i
        printf "))"
      }
      first = "1"
      if (kind == "stacked") {
        first = "[1"
        for (i = 1; i < n; ++i) first = first ","
        first = first "]"
      }
      printf " (symbol \"R_1_1\"\n"
      printf "  (pin passive line (at 0 3.81 270) (length 1.27) (name \"~\") (number \"%s\"))\n", first
      printf "  (pin passive line (at 0 -3.81 90) (length 1.27) (name \"~\") (number \"2\")))))\n"
      printf "(symbol (lib_id \"Device:R\") (at 10 10 0) (unit 1) (uuid \"r1\") (property \"Reference\" \"R1\") (property \"Value\" \"10k\")\n"
      if (kind == "entries") for (i = 1; i <= n; ++i) printf " (pin \"%d\" (uuid \"p%05d\"))", i, i
      printf ")\n)\n"
    }'
  } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
gen_pin_entries_shape() { gen_pin_reuse_shape "$@" entries; }
gen_pin_entries_100x100() { gen_pin_entries_shape pin_entries_100x100 100 100 1000; }
gen_pin_entries_200x100() { gen_pin_entries_shape pin_entries_200x100 200 100 2000; }
gen_pin_entries_200x100_4k() { gen_pin_entries_shape pin_entries_200x100_4k 200 100 4000; }
gen_pin_entries_200x100_8k() { gen_pin_entries_shape pin_entries_200x100_8k 200 100 8000; }
gen_pin_entries_100x100_control() { gen_pin_entries_shape pin_entries_100x100_control 100 100 2; }
gen_pin_entries_200x100_control() { gen_pin_entries_shape pin_entries_200x100_control 200 100 2; }
gen_pin_jumpers_100x100() { gen_pin_reuse_shape pin_jumpers_100x100 100 100 1000 jumpers; }
gen_pin_jumpers_200x100() { gen_pin_reuse_shape pin_jumpers_200x100 200 100 2000 jumpers; }
gen_pin_jumpers_200x100_8k() { gen_pin_reuse_shape pin_jumpers_200x100_8k 200 100 8000 jumpers; }
gen_pin_jumpers_100x100_control() { gen_pin_reuse_shape pin_jumpers_100x100_control 100 100 2 jumpers; }
gen_pin_jumpers_200x100_control() { gen_pin_reuse_shape pin_jumpers_200x100_control 200 100 2 jumpers; }
gen_pin_stacked_100x100() { gen_pin_reuse_shape pin_stacked_100x100 100 100 100000 stacked; }
gen_pin_stacked_200x100() { gen_pin_reuse_shape pin_stacked_200x100 200 100 200000 stacked; }
gen_pin_stacked_100x100_control() { gen_pin_reuse_shape pin_stacked_100x100_control 100 100 2 stacked; }
gen_pin_stacked_200x100_control() { gen_pin_reuse_shape pin_stacked_200x100_control 200 100 2 stacked; }

# One library symbol placed once, with <pins> drawn pins spread over its
# first <pin_units> units and <empty> further units without pins; the
# symbol's unit count is the number of its last unit. The control
# (<pin_units> 1, <empty> 0) holds the same pins in one unit and no empty
# unit, so that it answers the same terminals.
gen_symbol_units_shape() {
  name=$1 pins=$2 pin_units=$3 empty=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head U
    printf '(lib_symbols (symbol "Big:U" (property "Reference" "U")\n'
    awk -v pins="$pins" -v units="$pin_units" -v empty="$empty" 'BEGIN {
      per = int((pins + units - 1) / units)
      for (u = 1; u <= units; ++u) {
        printf "(symbol \"U_%d_1\"\n", u
        for (p = (u - 1) * per + 1; p <= u * per && p <= pins; ++p)
          printf " (pin passive line (at %d.%02d 0 0) (length 1.27) (name \"P%d\") (number \"%d\"))\n", int(p / 100), p % 100, p, p
        printf ")\n"
      }
      for (u = units + 1; u <= units + empty; ++u) printf "(symbol \"U_%d_1\")\n", u
    }'
    printf '))\n'
    printf '(symbol (lib_id "Big:U") (at 0 0 0) (unit 1) (uuid "u1") (property "Reference" "U1") (property "Value" "BIG"))\n)\n'
  } >"$dir/$name/top.vodur_sch"
  write_design_request "$name" top.vodur_sch
}
gen_symbol_units_25k() { gen_symbol_units_shape symbol_units_25k 25000 1 25000; }
gen_symbol_units_50k() { gen_symbol_units_shape symbol_units_50k 50000 1 50000; }
gen_symbol_units_100k() { gen_symbol_units_shape symbol_units_100k 100000 1 100000; }
gen_symbol_units_200k() { gen_symbol_units_shape symbol_units_200k 200000 1 200000; }
gen_symbol_units_25k_control() { gen_symbol_units_shape symbol_units_25k_control 25000 1 0; }
gen_symbol_units_50k_control() { gen_symbol_units_shape symbol_units_50k_control 50000 1 0; }
gen_symbol_units_100k_control() { gen_symbol_units_shape symbol_units_100k_control 100000 1 0; }
gen_symbol_units_200k_control() { gen_symbol_units_shape symbol_units_200k_control 200000 1 0; }

# One library symbol placed once: unit 0 holds one pin numbered "[1-<n>]"
# beside an empty unit 1, so that one short text stands for <n> pins of
# every unit. The control ("plain") holds <n> pins numbered 1 .. <n> in
# unit 0 instead, one to a place.
gen_pin_range_shape() {
  name=$1 n=$2 kind=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head S
    printf '(lib_symbols (symbol "Stack:U" (property "Reference" "U") (symbol "U_0_1"\n'
    awk -v n="$n" -v kind="$kind" 'BEGIN {
      if (kind == "plain") {
        for (p = 1; p <= n; ++p)
          printf " (pin passive line (at %d.%02d 0 0) (length 1.27) (name \"P\") (number \"%d\"))\n", int(p / 100), p % 100, p
      } else {
        printf " (pin passive line (at 0 0 0) (length 1.27) (name \"P\") (number \"[1-%d]\"))\n", n
      }
    }'
    printf ') (symbol "U_1_1")))\n'
    printf '(symbol (lib_id "Stack:U") (at 0 0 0) (unit 1) (uuid "u1") (property "Reference" "U1") (property "Value" "STACK"))\n)\n'
  } >"$dir/$name/top.vodur_sch"
  write_design_request "$name" top.vodur_sch
}
gen_pin_range_62k() { gen_pin_range_shape pin_range_62k 62500 stacked; }
gen_pin_range_125k() { gen_pin_range_shape pin_range_125k 125000 stacked; }
gen_pin_range_250k() { gen_pin_range_shape pin_range_250k 250000 stacked; }
gen_pin_range_62k_control() { gen_pin_range_shape pin_range_62k_control 62500 plain; }
gen_pin_range_125k_control() { gen_pin_range_shape pin_range_125k_control 125000 plain; }
gen_pin_range_250k_control() { gen_pin_range_shape pin_range_250k_control 250000 plain; }

# Pin entries: both counts double from the first case to the second (the
# occurrences, and so the answer, and the pin entries), then the pin
# entries alone.
shape_case pin_entries_100x100 design-facts pin_entries_100x100_control
shape_case pin_entries_200x100 design-facts pin_entries_200x100_control pin_entries_100x100
shape_case pin_entries_200x100_4k design-facts pin_entries_200x100_control pin_entries_200x100
shape_case pin_entries_200x100_8k design-facts pin_entries_200x100_control pin_entries_200x100_4k
# Jumper group members and empty stacked items, the same way.
shape_case pin_jumpers_100x100 design-facts pin_jumpers_100x100_control
shape_case pin_jumpers_200x100 design-facts pin_jumpers_200x100_control pin_jumpers_100x100
shape_case pin_jumpers_200x100_8k design-facts pin_jumpers_200x100_control
shape_case pin_stacked_100x100 design-facts pin_stacked_100x100_control
shape_case pin_stacked_200x100 design-facts pin_stacked_200x100_control pin_stacked_100x100
# Pins and empty units double together; at 200k the answer passes the
# 256 MiB output ceiling, and both the case and its control are refused.
shape_case symbol_units_25k design-facts symbol_units_25k_control
shape_case symbol_units_50k design-facts symbol_units_50k_control symbol_units_25k
shape_case symbol_units_100k design-facts symbol_units_100k_control symbol_units_50k
shape_case symbol_units_200k design-facts symbol_units_200k_control symbol_units_100k
# One stacked range in the common unit: the numbers, the terminals and
# the answer double together, from a text of a few bytes.
shape_case pin_range_62k design-facts pin_range_62k_control
shape_case pin_range_125k design-facts pin_range_125k_control pin_range_62k
shape_case pin_range_250k design-facts pin_range_250k_control pin_range_125k
