# Shapes of the hierarchy whose cost is per occurrence: what a placed
# symbol or an occurrence derives must be computed once, not per use.

# The root places <sheets> copies of one sheet holding one power symbol
# (reference "#R1") with <props> properties of 10-byte values. <kind>
# "control" holds the same bytes as one long property; "same" puts a
# resistor (reference "R1", no library symbol) in its place whose
# properties are all named "P": the component of each occurrence holds
# one field, so no occurrence may walk them all.
gen_props_shape() {
  name=$1 sheets=$2 props=$3 kind=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    sheet_copies "$sheets" p.vodur_sch s%05d n%05d
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  {
    schematic_head P
    if [ "$kind" = same ]; then
      printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k")'
    else
      printf '(lib_symbols (symbol "power:VCC" (power) (property "Reference" "#PWR") (symbol "VCC_0_1"\n'
      printf '  (pin power_in line (at 0 0 0) (length 0) hide (name "VCC") (number "1")))))\n'
      printf '(symbol (lib_id "power:VCC") (at 0 0 0) (unit 1) (uuid "p1") (property "Reference" "#R1") (property "Value" "VCC")'
    fi
    awk -v n="$props" -v k="$kind" 'BEGIN {
      if (k == "control") {
        printf " (property \"Long\" \""
        for (i = 0; i < n; ++i) printf "P%05d\\\" \\\"vvvvvvvvvv", i
        printf "\")"
      } else if (k == "same") {
        for (i = 0; i < n; ++i) printf " (property \"P\" \"v%05d\")", i
      } else {
        for (i = 0; i < n; ++i) printf " (property \"P%05d\" \"vvvvvvvvvv\")", i
      }
    }'
    printf ')\n)\n'
  } >"$dir/$name/p.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
gen_occ_props_1500() { gen_props_shape occ_props_1500 1500 1500 ""; }
gen_occ_props_3000() { gen_props_shape occ_props_3000 3000 3000 ""; }
gen_occ_props_3000_control() { gen_props_shape occ_props_3000_control 3000 3000 control; }
gen_occ_props_6000() { gen_props_shape occ_props_6000 6000 6000 ""; }
gen_occ_props_12000() { gen_props_shape occ_props_12000 12000 12000 ""; }
gen_same_props_1500() { gen_props_shape same_props_1500 1500 1500 same; }
gen_same_props_3000() { gen_props_shape same_props_3000 3000 3000 same; }
gen_same_props_6000() { gen_props_shape same_props_6000 6000 6000 same; }

# The root places <outer> copies of a middle sheet, the middle sheet
# <inner> copies of a leaf holding <symbols> pinless power symbols without
# instance records; every sheet uuid is <bytes> bytes long, so each
# occurrence path runs to twice that, and the library identifier the
# symbols name has <lib_bytes> bytes after "power:" (3 unless given). The
# controls (<name>_control) are the same hierarchies with uuids of 4 bytes
# and identifiers of 3.
gen_uuid_reuse_shape() {
  name=$1 outer=$2 inner=$3 symbols=$4 bytes=$5 lib=power:$(repeat "${6:-3}" G)
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  pad=$(repeat $((bytes - 4)) u)
  { schematic_head R; sheet_copies "$outer" m.vodur_sch "m$pad%03d" m%03d; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  { schematic_head M; sheet_copies "$inner" l.vodur_sch "l$pad%03d" l%03d; printf ')\n'; } >"$dir/$name/m.vodur_sch"
  {
    schematic_head L
    printf '(lib_symbols (symbol "%s" (power) (property "Reference" "#PWR") (symbol "GND_0_1")))\n' "$lib"
    awk -v n="$symbols" -v lib="$lib" 'BEGIN {
      for (i = 0; i < n; ++i)
        printf "(symbol (lib_id \"%s\") (at %d 0 0) (unit 1) (uuid \"g%05d\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"GND\"))\n", lib, 10 * i, i, i
    }'
    printf ')\n'
  } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
# The root holds <symbols> power symbols of 249,000 empty properties each
# ("(property \"\" \"\")", 17 bytes): what a placed symbol keeps of a
# property must stay within 4 bytes a byte.
gen_placed_props_shape() {
  name=$1 symbols=$2
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    awk -v s="$symbols" 'BEGIN {
      for (k = 0; k < s; ++k) {
        printf "(symbol (lib_id \"power:X\") (at 0 0 0) (unit 1) (uuid \"u%d\") (property \"Reference\" \"#P%d\")", k, k
        for (i = 0; i < 249000; ++i) printf " (property \"\" \"\")"
        printf ")\n"
      }
    }'
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
gen_placed_props_4() { gen_placed_props_shape placed_props_4 4; }
gen_placed_props_8() { gen_placed_props_shape placed_props_8 8; }

gen_uuid_reuse_20x20() { gen_uuid_reuse_shape uuid_reuse_20x20 20 20 500 1900; }
gen_uuid_reuse_40x20() { gen_uuid_reuse_shape uuid_reuse_40x20 40 20 500 1900; }
gen_uuid_reuse_40x40() { gen_uuid_reuse_shape uuid_reuse_40x40 40 40 500 1900; }
gen_uuid_reuse_20x20_control() { gen_uuid_reuse_shape uuid_reuse_20x20_control 20 20 500 4; }
gen_uuid_reuse_40x40_control() { gen_uuid_reuse_shape uuid_reuse_40x40_control 40 40 500 4; }
# The library lookup of a placed symbol is the symbol's own: identifiers
# of 10,000 bytes on 100 symbols must not cost their bytes per occurrence.
gen_lib_reuse_20x20() { gen_uuid_reuse_shape lib_reuse_20x20 20 20 100 4 10000; }
gen_lib_reuse_40x20() { gen_uuid_reuse_shape lib_reuse_40x20 40 20 100 4 10000; }
gen_lib_reuse_40x40() { gen_uuid_reuse_shape lib_reuse_40x40 40 40 100 4 10000; }
gen_lib_reuse_40x40_control() { gen_uuid_reuse_shape lib_reuse_40x40_control 40 40 100 4; }

shape_case occ_props_1500 design-facts
shape_case occ_props_3000 design-facts occ_props_3000_control occ_props_1500
shape_case occ_props_6000 design-facts - occ_props_3000
shape_case occ_props_12000 design-facts - occ_props_6000
shape_case same_props_1500 design-facts
shape_case same_props_3000 design-facts - same_props_1500
shape_case same_props_6000 design-facts - same_props_3000
shape_case uuid_reuse_20x20 design-facts uuid_reuse_20x20_control
shape_case uuid_reuse_40x20 design-facts - uuid_reuse_20x20
shape_case uuid_reuse_40x40 design-facts uuid_reuse_40x40_control uuid_reuse_40x20
shape_case lib_reuse_20x20 design-facts
shape_case lib_reuse_40x20 design-facts - lib_reuse_20x20
shape_case lib_reuse_40x40 design-facts lib_reuse_40x40_control lib_reuse_40x20
shape_case placed_props_4 design-facts
shape_case placed_props_8 design-facts - placed_props_4
