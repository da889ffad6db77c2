# Shapes of long label texts in reused sheets: what derives from a label's
# text (its name, its unescaped form, its bus members, its hash) is the
# definition's, computed once for all its occurrences, and a budget that
# refuses the request is charged before the occurrences' work.

# The root places <outer> copies of a middle sheet (none when <outer> is 0:
# the root places the leaf itself), the middle sheet <inner> copies of a
# leaf holding <form>, the printf format given the label text: <bytes>
# bytes of "N" then <suffix>. <kind> "hier" puts a sheet pin of that text
# on each placed leaf, at its point (10, 10). <ceiling>, when given, is the
# request's max_output_bytes.
gen_reuse_label_shape() {
  name=$1 outer=$2 inner=$3 bytes=$4 suffix=$5 form=$6 kind=${7:-} ceiling=${8:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  text=$(repeat "$bytes" N)$suffix
  leaf_copies() {
    if [ "$kind" = hier ]; then
      # The shell's own printf: the text is past what a command's argument may hold.
      i=0
      while [ $i -lt "$1" ]; do
        printf '(sheet (at %d 10) (size 20 20) (uuid "l%05d") (property "Sheetname" "l%05d") (property "Sheetfile" "l.vodur_sch") (pin "%s" input (at %d 10 0) (uuid "p%05d")))\n' \
          $((30 * i)) $i $i "$text" $((30 * i)) $i
        i=$((i + 1))
      done
    else
      sheet_copies "$1" l.vodur_sch l%05d l%05d
    fi
  }
  if [ "$outer" = 0 ]; then
    { schematic_head R; leaf_copies "$inner"; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  else
    { schematic_head R; sheet_copies "$outer" m.vodur_sch m%05d m%05d; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
    { schematic_head M; leaf_copies "$inner"; printf ')\n'; } >"$dir/$name/m.vodur_sch"
  fi
  # shellcheck disable=SC2059 # the form is the shape's
  { schematic_head L; printf "$form\n" "$text"; printf ')\n'; } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
  if [ -n "$ceiling" ]; then
    sed "s/\"max_output_bytes\":\"[0-9]*\"/\"max_output_bytes\":\"$ceiling\"/" "$dir/$name.json" >"$dir/$name.tmp"
    mv "$dir/$name.tmp" "$dir/$name.json"
  fi
}

bus_label_form='(bus (pts (xy 0 0) (xy 100 0)) (uuid "b1")) (label "%s" (at 0 0 0) (uuid "bl"))'
global_alone_form='(global_label "%s" (shape input) (at 5 5 0) (uuid "g1"))'
local_alone_form='(label "%s" (at 5 5 0) (uuid "l1"))'
hier_alone_form='(hierarchical_label "%s" (shape input) (at 5 5 0) (uuid "h1"))'
resistor_library='(lib_symbols (symbol "Device:R" (property "Reference" "R") (symbol "R_1_1" (pin passive line (at 0 0 270) (length 0) (name "~") (number "1")) (pin passive line (at 0 -5 90) (length 0) (name "~") (number "2")))))'
resistor_form="$resistor_library"' (symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k")) (label "%s" (at 0 0 0) (uuid "l1"))'

long_label=1000000
# A bus of two members of a 1,000,000-byte name, placed <S> times; the
# control is the leaf placed once.
for s in 1 250 500 1000; do
  eval "gen_reuse_bus_label_$s() { gen_reuse_label_shape reuse_bus_label_$s 0 $s $long_label '[0..1]' \"\$bus_label_form\"; }"
done
# Two levels: 100 or 200 middle sheets each placing the leaf 250 times, a
# 10,000-byte bus label; the control's label has 10 bytes.
gen_reuse_bus_label_100x250() { gen_reuse_label_shape reuse_bus_label_100x250 100 250 10000 '[0..1]' "$bus_label_form"; }
gen_reuse_bus_label_200x250() { gen_reuse_label_shape reuse_bus_label_200x250 200 250 10000 '[0..1]' "$bus_label_form"; }
gen_reuse_bus_label_200x250_control() {
  gen_reuse_label_shape reuse_bus_label_200x250_control 200 250 10 '[0..1]' "$bus_label_form"
}
# One label of a 1,000,000-byte name of each other kind, placed <S> times.
for s in 1 1000 2000 4000 8000; do
  eval "gen_reuse_global_$s() { gen_reuse_label_shape reuse_global_$s 0 $s $long_label '' \"\$global_alone_form\"; }"
  eval "gen_reuse_local_$s() { gen_reuse_label_shape reuse_local_$s 0 $s $long_label '' \"\$local_alone_form\"; }"
  eval "gen_reuse_pin_label_$s() { gen_reuse_label_shape reuse_pin_label_$s 0 $s $long_label '' \"\$resistor_form\"; }"
done
gen_reuse_global_50x100() { gen_reuse_label_shape reuse_global_50x100 50 100 $long_label '' "$global_alone_form"; }
gen_reuse_global_100x100() { gen_reuse_label_shape reuse_global_100x100 100 100 $long_label '' "$global_alone_form"; }
# A hierarchical label bound through a sheet pin of its text: the root
# places <S> middle sheets, each placing the leaf once.
for s in 1 1000 2000; do
  eval "gen_reuse_hier_$s() { gen_reuse_label_shape reuse_hier_$s $s 1 $long_label '' \"\$hier_alone_form\" hier; }"
done

# The same shapes under an output ceiling of 4 MiB, which bounds them far lower.
small_ceiling=4194304
gen_reuse_bus_label_250_4m() { gen_reuse_label_shape reuse_bus_label_250_4m 0 250 $long_label '[0..1]' "$bus_label_form" '' $small_ceiling; }
gen_reuse_bus_label_200x250_4m() {
  gen_reuse_label_shape reuse_bus_label_200x250_4m 200 250 10000 '[0..1]' "$bus_label_form" '' $small_ceiling
}
gen_reuse_global_8000_4m() { gen_reuse_label_shape reuse_global_8000_4m 0 8000 $long_label '' "$global_alone_form" '' $small_ceiling; }
gen_reuse_local_4000_4m() { gen_reuse_label_shape reuse_local_4000_4m 0 4000 $long_label '' "$local_alone_form" '' $small_ceiling; }
gen_reuse_pin_label_4000_4m() { gen_reuse_label_shape reuse_pin_label_4000_4m 0 4000 $long_label '' "$resistor_form" '' $small_ceiling; }
gen_reuse_hier_2000_4m() { gen_reuse_label_shape reuse_hier_2000_4m 2000 1 $long_label '' "$hier_alone_form" hier $small_ceiling; }

shape_case reuse_bus_label_250 design-facts reuse_bus_label_1
shape_case reuse_bus_label_500 design-facts - reuse_bus_label_250
shape_case reuse_bus_label_1000 design-facts - reuse_bus_label_500
shape_case reuse_bus_label_100x250 design-facts
shape_case reuse_bus_label_200x250 design-facts reuse_bus_label_200x250_control reuse_bus_label_100x250
shape_case reuse_global_2000 design-facts reuse_global_1
shape_case reuse_global_4000 design-facts - reuse_global_2000
shape_case reuse_global_8000 design-facts - reuse_global_4000
shape_case reuse_global_50x100 design-facts
shape_case reuse_global_100x100 design-facts reuse_global_1 reuse_global_50x100
shape_case reuse_local_2000 design-facts reuse_local_1
shape_case reuse_local_4000 design-facts - reuse_local_2000
shape_case reuse_pin_label_2000 design-facts reuse_pin_label_1
shape_case reuse_pin_label_4000 design-facts - reuse_pin_label_2000
shape_case reuse_hier_1000 design-facts reuse_hier_1
shape_case reuse_hier_2000 design-facts - reuse_hier_1000
for shape in reuse_bus_label_250 reuse_bus_label_200x250 reuse_global_8000 reuse_local_4000 reuse_pin_label_4000 reuse_hier_2000; do
  shape_case ${shape}_4m design-facts
done
