# Shapes of a definition's long texts whose derived form is short, through
# reused sheets: a name without its line breaks, a key only looked up, two
# texts of one content compared. Each occurrence must cost the name it
# builds, not the text's length again. Uses gen_leaf_shape of hunt.sh.

# A text of "<head>" then <breaks> line feeds then "<tail>".
broken_text() { printf '%s' "$1"; repeat "$2" '\n'; printf '%s' "$3"; }

# A power symbol (of scope <scope>: "local" or "global") whose Value, its
# net's name, is "V" and <breaks> line feeds; its pin on a resistor's pin.
lf_power_part() {
  printf '(lib_symbols (symbol "power:P" (power %s) (symbol "P_0_1" (pin power_in line (at 0 0 0) (length 0) (name "P") (number "1") hide))))\n' "$2"
  printf '(symbol (lib_id "power:P") (at 0 0 0) (unit 1) (uuid "v1") (property "Reference" "#PWR1") (property "Value" "'
  broken_text V "$1" ''
  printf '"))\n'
}
# One library symbol "H:P" placed as U1, its one pin named <name> and
# numbered <number>, each "A" (or "1") then <breaks> line feeds when given
# as "lf", else as written; a hidden power input with <power> set.
lf_pin_part() {
  breaks=$1 pin_name=$2 pin_number=$3 power=${4:-}
  type=passive
  [ -n "$power" ] && type=power_in
  printf '(lib_symbols (symbol "H:P" (symbol "P_0_1" (pin %s line (at 0 0 0) (length 1) (name "' "$type"
  if [ "$pin_name" = lf ]; then broken_text A "$breaks" ''; else printf '%s' "$pin_name"; fi
  printf '") (number "'
  if [ "$pin_number" = lf ]; then broken_text 1 "$breaks" ''; else printf '%s' "$pin_number"; fi
  printf '")%s))))\n' "${power:+ hide}"
  printf '(symbol (lib_id "H:P") (at 0 0 0) (unit 1) (uuid "p1") (property "Reference" "U1") (property "Value" "P"))\n'
}
# A resistor whose pin 1 carries two labels of kind <kind> ("label" or
# "global_label"): "N", <breaks> line feeds, then <tail1> and <tail2>.
twin_labels_part() {
  breaks=$1 kind=$2 tail1=$3 tail2=$4
  printf '%s\n' "$resistor_library"
  printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k"))\n'
  shape=
  [ "$kind" = global_label ] && shape=' (shape input)'
  for tail in "$tail1" "$tail2"; do
    printf '(%s "' "$kind"
    broken_text N "$breaks" "$tail"
    printf '"%s (at 0 0 0) (uuid "l%s"))\n' "$shape" "$tail"
  done
}

# <kind> at 1,000,000 line feeds in a leaf placed <sheets> times; the
# control places the leaf once.
gen_hunt5_leaf() {
  name=$1 sheets=$2 kind=$3
  b=1000000
  case $kind in
    power_local) gen_leaf_shape "$name" "$sheets" "" lf_power_part $b local ;;
    power_global) gen_leaf_shape "$name" "$sheets" "" lf_power_part $b global ;;
    pin_name) gen_leaf_shape "$name" "$sheets" "" lf_pin_part $b lf 1 ;;
    pin_number) gen_leaf_shape "$name" "$sheets" "" lf_pin_part $b '~' lf ;;
    hidden_power_pin) gen_leaf_shape "$name" "$sheets" "" lf_pin_part $b lf 1 1 ;;
    twin_labels) gen_leaf_shape "$name" "$sheets" "" twin_labels_part $b label 1 1 ;;
    near_twin_labels) gen_leaf_shape "$name" "$sheets" "" twin_labels_part $b label 1 2 ;;
    twin_globals) gen_leaf_shape "$name" "$sheets" "" twin_labels_part $b global_label 1 1 ;;
  esac
}
hunt5_kinds='power_local power_global pin_name pin_number hidden_power_pin twin_labels near_twin_labels twin_globals'
for kind in $hunt5_kinds; do
  for sheets in 1 2000 4000; do
    eval "gen_hunt5_${kind}_$sheets() { gen_hunt5_leaf hunt5_${kind}_$sheets $sheets $kind; }"
  done
done

for kind in $hunt5_kinds; do
  shape_case hunt5_${kind}_2000 design-facts hunt5_${kind}_1
  shape_case hunt5_${kind}_4000 design-facts - hunt5_${kind}_2000
done

# The root places <outer> copies of a middle sheet that places the leaf
# once by a sheet form whose one pin, on no wire, is named "P" and
# 1,000,000 line feeds; with <label> set the leaf's hierarchical label of
# that text binds it, on a resistor's pin. The control places the middle
# sheet once and gives the root <outer> sheets of an empty file.
gen_hunt5_middle() {
  name=$1 outer=$2 label=${3:-} control=${4:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  write_middle_root "$dir/$name" "$outer" "$control"
  {
    schematic_head M
    printf '(sheet (at 10 10) (size 20 20) (uuid "x1") (property "Sheetname" "leaf") (property "Sheetfile" "l.vodur_sch") (pin "'
    broken_text P 1000000 ''
    printf '" input (at 10 10 0) (uuid "x1p")))\n)\n'
  } >"$dir/$name/m.vodur_sch"
  {
    schematic_head L
    printf '%s\n' "$resistor_library"
    printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k"))\n'
    if [ -n "$label" ]; then
      printf '(hierarchical_label "'
      broken_text P 1000000 ''
      printf '" (shape input) (at 0 0 0) (uuid "h1"))\n'
    fi
    printf ')\n'
  } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
for outer in 1000 2000 4000; do
  eval "gen_hunt5_sheet_pin_$outer() { gen_hunt5_middle hunt5_sheet_pin_$outer $outer; }"
  eval "gen_hunt5_bound_pin_$outer() { gen_hunt5_middle hunt5_bound_pin_$outer $outer 1; }"
done
gen_hunt5_sheet_pin_2000_control() { gen_hunt5_middle hunt5_sheet_pin_2000_control 2000 '' 1; }
gen_hunt5_bound_pin_2000_control() { gen_hunt5_middle hunt5_bound_pin_2000_control 2000 1 1; }

for kind in sheet_pin bound_pin; do
  shape_case hunt5_${kind}_1000 design-facts
  shape_case hunt5_${kind}_2000 design-facts hunt5_${kind}_2000_control hunt5_${kind}_1000
  shape_case hunt5_${kind}_4000 design-facts - hunt5_${kind}_2000
done
