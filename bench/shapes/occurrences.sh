# Shapes of the hierarchy whose cost is per occurrence: what a placed
# symbol or an occurrence derives must be computed once, not per use.

# The root places <sheets> copies of one sheet holding one power symbol
# (reference "#R1") with <props> properties of 10-byte values; the control
# (<name>_control) holds the same bytes as one long property.
gen_props_shape() {
  name=$1 sheets=$2 props=$3 control=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    awk -v n="$sheets" 'BEGIN {
      for (i = 0; i < n; ++i)
        printf "(sheet (at %d 10) (size 20 20) (uuid \"s%05d\") (property \"Sheetname\" \"n%05d\") (property \"Sheetfile\" \"p.vodur_sch\"))\n", 30 * i, i, i
    }'
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  {
    schematic_head P
    printf '(lib_symbols (symbol "power:VCC" (power) (property "Reference" "#PWR") (symbol "VCC_0_1"\n'
    printf '  (pin power_in line (at 0 0 0) (length 0) hide (name "VCC") (number "1")))))\n'
    printf '(symbol (lib_id "power:VCC") (at 0 0 0) (unit 1) (uuid "p1") (property "Reference" "#R1") (property "Value" "VCC")'
    awk -v n="$props" -v c="$control" 'BEGIN {
      if (c) {
        printf " (property \"Long\" \""
        for (i = 0; i < n; ++i) printf "P%05d\\\" \\\"vvvvvvvvvv", i
        printf "\")"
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
gen_occ_props_3000_control() { gen_props_shape occ_props_3000_control 3000 3000 1; }

shape_case occ_props_1500 design-facts
shape_case occ_props_3000 design-facts occ_props_3000_control occ_props_1500
