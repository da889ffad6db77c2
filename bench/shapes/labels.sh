# Shapes of things on no wire: a label, a power symbol or a no-connect
# alone at its point is a subgraph and a name of its own, and each must
# cost no more than the bytes that write it.

# The root places <sheets> sheets, each its own file, and the <count>
# copies of the printf format <form> (given the copy's number, from 0
# over all sheets, four times: names and an x) are shared out among them
# in turn, after <head> in each sheet. Each copy stands at its own point.
gen_unwired_shape() {
  name=$1 sheets=$2 count=$3 form=$4 head=${5:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    awk -v n="$sheets" 'BEGIN {
      for (i = 0; i < n; ++i)
        printf "(sheet (at %d 10) (size 20 20) (uuid \"s%d\") (property \"Sheetname\" \"n%d\") (property \"Sheetfile\" \"l%d.vodur_sch\"))\n", 30 * i, i, i, i
    }'
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  s=0
  while [ $s -lt "$sheets" ]; do
    {
      schematic_head L$s
      [ -n "$head" ] && printf '%s\n' "$head"
      awk -v n="$count" -v step="$sheets" -v first="$s" -v f="$form" 'BEGIN { for (i = first; i < n; i += step) printf f "\n", i, i, i, i }'
      printf ')\n'
    } >"$dir/$name/l$s.vodur_sch"
    s=$((s + 1))
  done
  write_design_request "$name" a_top.vodur_sch
}

label_form='(label "L%d" (at %d 0 0))'
one_label_form='(label "L%.0s" (at %d 0 0))'
junction_form='(junction (at %.0s%d 0))'
global_form='(global_label "G%d" (shape input) (at %d 0 0) (uuid "g%d"))'
hierarchical_form='(hierarchical_label "H%d" (shape input) (at %d 0 0) (uuid "h%d"))'
no_connect_form='(no_connect (at %.0s%d 0))'
# A sheet's reader selects at most 250,000 forms: one sheet holds 245,000
# at most, two hold 250,000.
for sheets in 1 2; do
  for count in 62500 125000 245000 250000; do
    k=$((count / 1000))k
    for shape in label one_label junction global hierarchical no_connect; do
      eval "gen_unwired_${shape}s_${sheets}s_$k() { gen_unwired_shape unwired_${shape}s_${sheets}s_$k $sheets $count \"\$${shape}_form\"; }"
    done
  done
done

# Each shape at its count, then two and four times it (the growth from the
# one before), against the same count of junctions; labels of one name are
# the control of the distinct names.
# Power symbols of distinct names, each alone: a symbol is seven forms, so
# 60,000 of them fill two sheets.
power_library='(lib_symbols (symbol "power:P" (power) (symbol "P_0_1" (pin power_in line (at 0 0 0) (length 0) (name "P") (number "1") hide))))'
power_form='(symbol (lib_id "power:P") (at %d 0 0) (unit 1) (uuid "u%d") (property "Reference" "#PWR%d") (property "Value" "V%d"))'
power_one_form='(symbol (lib_id "power:P") (at %d 0 0) (unit 1) (uuid "u%d") (property "Reference" "#PWR%d") (property "Value" "V%.0s"))'
for count in 15000 30000 60000; do
  k=$((count / 1000))k
  eval "gen_unwired_powers_2s_$k() { gen_unwired_shape unwired_powers_2s_$k 2 $count \"\$power_form\" \"\$power_library\"; }"
  eval "gen_unwired_one_powers_2s_$k() { gen_unwired_shape unwired_one_powers_2s_$k 2 $count \"\$power_one_form\" \"\$power_library\"; }"
done

for sheets in 1 2; do
  most=250k
  [ $sheets = 1 ] && most=245k
  for shape in labels globals hierarchicals no_connects; do
    shape_case unwired_${shape}_${sheets}s_62k design-facts unwired_junctions_${sheets}s_62k
    shape_case unwired_${shape}_${sheets}s_125k design-facts unwired_junctions_${sheets}s_125k unwired_${shape}_${sheets}s_62k
    shape_case unwired_${shape}_${sheets}s_$most design-facts unwired_junctions_${sheets}s_$most unwired_${shape}_${sheets}s_125k
  done
  shape_case unwired_one_labels_${sheets}s_$most design-facts unwired_labels_${sheets}s_$most
done
shape_case unwired_powers_2s_15k design-facts unwired_one_powers_2s_15k
shape_case unwired_powers_2s_30k design-facts unwired_one_powers_2s_30k unwired_powers_2s_15k
shape_case unwired_powers_2s_60k design-facts unwired_one_powers_2s_60k unwired_powers_2s_30k
