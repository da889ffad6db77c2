# Shapes of a definition's texts through reused sheets, and of scanners
# that could look ahead once per character. What a sheet's pins, fields,
# title block or sheet forms write is the definition's, and each
# occurrence must not copy, scan or hash it again; a text of repeated
# openers must be read in one pass. Uses gen_leaf_shape of hunt.sh.

# A leaf body: one library symbol "H:P" placed as U1, whose one pin has
# the name <name> and the number <number>, of type <type> (hidden with
# <hide> set). A name or number "=<n>" stands for <n> bytes of "n".
long_text() {
  case $1 in
    =*) repeat "${1#=}" n ;;
    *) printf '%s' "$1" ;;
  esac
}
pin_part() {
  printf '(lib_symbols (symbol "H:P" (symbol "P_0_1" (pin %s line (at 0 0 0) (length 1) (name "' "$3"
  long_text "$1"
  printf '") (number "'
  long_text "$2"
  printf '")%s))))\n' "${4:+ hide}"
  printf '(symbol (lib_id "H:P") (at 0 0 0) (unit 1) (uuid "p1") (property "Reference" "U1") (property "Value" "P"))\n'
}
# A resistor placed off the board, its field "F" of <bytes> bytes.
field_part() {
  printf '%s\n' "$resistor_library"
  printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (on_board no) (uuid "r1") (property "Reference" "R1") (property "F" "'
  repeat "$1" f
  printf '"))\n'
}
# A power symbol whose Value, the name of its global net, is <bytes> bytes.
power_part() {
  printf '(lib_symbols (symbol "power:P" (power) (symbol "P_0_1" (pin power_in line (at 0 0 0) (length 0) (name "P") (number "1") hide))))\n'
  printf '(symbol (lib_id "power:P") (at 0 0 0) (unit 1) (uuid "v1") (property "Reference" "#PWR1") (property "Value" "'
  repeat "$1" v
  printf '"))\n'
}
# A title block whose title and first comment are <bytes> bytes each.
title_part() {
  printf '(title_block (title "'
  repeat "$1" t
  printf '") (comment 1 "'
  repeat "$1" c
  printf '"))\n'
}

# The leaf holds the body of <kind> at <bytes>, placed <sheets> times; the
# control holds it at the root and places an empty leaf as often.
gen_hunt4_leaf() {
  name=$1 sheets=$2 kind=$3 bytes=$4 at_root=${5:-}
  case $kind in
    pin_name) gen_leaf_shape "$name" "$sheets" "$at_root" pin_part "=$bytes" 1 passive ;;
    pin_number) gen_leaf_shape "$name" "$sheets" "$at_root" pin_part "~" "=$bytes" passive ;;
    power_pin) gen_leaf_shape "$name" "$sheets" "$at_root" pin_part "=$bytes" 1 power_in 1 ;;
    field) gen_leaf_shape "$name" "$sheets" "$at_root" field_part "$bytes" ;;
    power_value) gen_leaf_shape "$name" "$sheets" "$at_root" power_part "$bytes" ;;
    title) gen_leaf_shape "$name" "$sheets" "$at_root" title_part "$bytes" ;;
  esac
}
for kind in pin_name pin_number power_pin field power_value title; do
  for sheets in 250 500 1000 2000 4000; do
    eval "gen_hunt4_${kind}_$sheets() { gen_hunt4_leaf hunt4_${kind}_$sheets $sheets $kind 1000000; }"
  done
  eval "gen_hunt4_${kind}_2000_control() { gen_hunt4_leaf hunt4_${kind}_2000_control 2000 $kind 1000000 1; }"
done

# The root places <outer> copies of a middle sheet; the middle sheet places
# the leaf once, by a sheet form whose <what> ("name": its Sheetname;
# "pin": the name of its one sheet pin, on no wire) is <bytes> bytes. A
# sheet name is part of every occurrence path below it, so it is held to
# the request's 4,096 path bytes; the pin names a net of its own in every
# copy of the middle sheet. The control places the middle sheet once and
# gives the root <outer> sheets of an empty file.
gen_hunt4_middle() {
  name=$1 outer=$2 what=$3 bytes=$4 control=${5:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  long_form() {
    printf '(sheet (at 10 10) (size 20 20) (uuid "x1") (property "Sheetname" "'
    if [ "$what" = name ]; then repeat "$bytes" n; else printf 'leaf'; fi
    printf '") (property "Sheetfile" "l.vodur_sch")'
    if [ "$what" = pin ]; then
      printf ' (pin "'
      repeat "$bytes" p
      printf '" input (at 10 10 0) (uuid "x1p"))'
    fi
    printf ')\n'
  }
  write_middle_root "$dir/$name" "$outer" "$control"
  { schematic_head M; long_form; printf ')\n'; } >"$dir/$name/m.vodur_sch"
  { schematic_head L; printf '%s\n' "$resistor_library"; printf "$resistor_format" 0 1 1; printf ')\n'; } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
# <name> under an output ceiling of 4 MiB, as <name>_out4: the request
# names the same bundle, copied beside it for the input's bytes.
gen_hunt4_out4() {
  [ -s "$dir/${1}_out4.json" ] && return
  ("gen_$1")
  mkdir -p "$dir/${1}_out4"
  cp "$dir/$1"/* "$dir/${1}_out4"
  request_variant "$1" "${1}_out4" 4194304 a0
}
for outer in 1000 2000 4000; do
  eval "gen_hunt4_sheet_name_$outer() { gen_hunt4_middle hunt4_sheet_name_$outer $outer name 4000; }"
done
gen_hunt4_sheet_name_4000_control() { gen_hunt4_middle hunt4_sheet_name_4000_control 4000 name 4000 1; }
for outer in 125 250 500 1000; do
  eval "gen_hunt4_sheet_pin_$outer() { gen_hunt4_middle hunt4_sheet_pin_$outer $outer pin 1000000; }"
  eval "gen_hunt4_sheet_pin_${outer}_out4() { gen_hunt4_out4 hunt4_sheet_pin_$outer; }"
done
gen_hunt4_sheet_pin_250_control() { gen_hunt4_middle hunt4_sheet_pin_250_control 250 pin 1000000 1; }

# One sheet of a wired resistor and one text of <count> copies of <unit>:
# a local label on the wire ("label"), the resistor's Value ("value"), or
# the number of a pin of its library symbol ("number"). The control
# (<name>_control) writes as many bytes of the letter x there.
gen_hunt4_scan() {
  name=$1 where=$2 count=$3 unit=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  # Through the environment: awk -v would read the unit's backslashes.
  text() { HUNT4_UNIT=$unit awk -v n="$count" 'BEGIN { u = ENVIRON["HUNT4_UNIT"]; for (i = 0; i < n; ++i) printf "%s", u }'; }
  {
    schematic_head R
    if [ "$where" = number ]; then
      printf '(lib_symbols (symbol "Device:R" (symbol "R_0_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "'
      text
      printf '")) (pin passive line (at 10 0 0) (length 1) (name "~") (number "2")))))\n'
    else
      printf '%s\n' "$resistor_library"
    fi
    printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "'
    if [ "$where" = value ]; then text; else printf '10k'; fi
    printf '"))\n(wire (pts (xy 0 0) (xy 0 -10)) (uuid "w1"))\n'
    if [ "$where" = label ]; then
      printf '(label "'
      text
      printf '" (at 0 -10 0) (uuid "l1"))\n'
    fi
    printf ')\n'
  } >"$dir/$name/top.vodur_sch"
  write_top_request "$name"
}
# <name> <where> <unit> (no quote or backslash of the s-expression's own):
# each at 250,000, 500,000 and 1,000,000 copies, and a control of letters
# of the bytes of the largest.
hunt4_scans='label_brackets label [
label_braces label ~{
label_ranges label a[0..
label_groups label {a[
label_escapes label {slash
label_quotes label \\\"
value_vars value ${
value_refs value ${x
number_ranges number [1-
number_lists number [,'
while read -r scan where unit; do
  for count in 250 500 1000; do
    eval "gen_hunt4_${scan}_${count}k() { gen_hunt4_scan hunt4_${scan}_${count}k $where ${count}000 '$unit'; }"
  done
  bytes=$(printf '%s' "$unit" | wc -c)
  eval "gen_hunt4_${scan}_1000k_control() { gen_hunt4_scan hunt4_${scan}_1000k_control $where $((bytes * 1000000)) x; }"
done <<EOF
$hunt4_scans
EOF

# A pin name or number, a field, a power symbol's value and a title block
# of 1 MB in a leaf placed 250 to 4,000 times (the input grows by the
# sheet forms alone).
for kind in pin_name pin_number power_pin field power_value title; do
  shape_case hunt4_${kind}_250 design-facts
  shape_case hunt4_${kind}_500 design-facts - hunt4_${kind}_250
  shape_case hunt4_${kind}_1000 design-facts - hunt4_${kind}_500
  shape_case hunt4_${kind}_2000 design-facts hunt4_${kind}_2000_control hunt4_${kind}_1000
  shape_case hunt4_${kind}_4000 design-facts - hunt4_${kind}_2000
done
shape_case hunt4_sheet_name_1000 design-facts
shape_case hunt4_sheet_name_2000 design-facts - hunt4_sheet_name_1000
shape_case hunt4_sheet_name_4000 design-facts hunt4_sheet_name_4000_control hunt4_sheet_name_2000
shape_case hunt4_sheet_pin_125 design-facts
shape_case hunt4_sheet_pin_250 design-facts hunt4_sheet_pin_250_control hunt4_sheet_pin_125
shape_case hunt4_sheet_pin_500 design-facts - hunt4_sheet_pin_250
shape_case hunt4_sheet_pin_250_out4 design-facts
shape_case hunt4_sheet_pin_500_out4 design-facts - hunt4_sheet_pin_250_out4
shape_case hunt4_sheet_pin_1000_out4 design-facts - hunt4_sheet_pin_500_out4
# Each scanner's text at 250,000, 500,000 and 1,000,000 copies of its unit;
# the bus-like labels past about 1 MB are refused by the bus expression
# limit before any scan.
while read -r scan where unit; do
  shape_case hunt4_${scan}_250k design-facts
  shape_case hunt4_${scan}_500k design-facts - hunt4_${scan}_250k
  shape_case hunt4_${scan}_1000k design-facts hunt4_${scan}_1000k_control hunt4_${scan}_500k
done <<EOF
$hunt4_scans
EOF
