# Shapes whose cost could run out of proportion in the lexer, the schematic
# readers, the hierarchy walk, connectivity, the design stage, the compiled
# graph, the writers and the SVG renderer.

# <count> copies of the printf format <form>, given the copy's number.
form_copies() { awk -v n="$1" -v f="$2" 'BEGIN { for (i = 0; i < n; ++i) printf f "\n", i }'; }

# One wire of <points> points, all the same: one wire point, however many
# times it is written.
one_point_wire() {
  awk -v n="$1" 'BEGIN { printf "(wire (pts"; for (i = 0; i < n; ++i) printf " (xy 0 0)"; printf ") (uuid \"w1\"))\n" }'
}

# The root places <sheets> sheets of one leaf whose body is what the
# command <body...> writes; with <at_root> set (the control), the root
# holds that body itself and places an empty leaf.
gen_leaf_shape() {
  name=$1 sheets=$2 at_root=$3
  shift 3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    sheet_copies "$sheets" l.vodur_sch s%05d n%05d
    [ -n "$at_root" ] && "$@"
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  { schematic_head L; [ -z "$at_root" ] && "$@"; printf ')\n'; } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}

# Wires, junctions and segments are the same in every occurrence of a
# sheet: many of them at one or two points, in a sheet placed 1,000, 2,000
# and 4,000 times, must not cost their count per occurrence.
junction_form='(junction (at 0 0))'
segment_form='(wire (pts (xy 0 0) (xy 1 0)))'
gen_dup_points_1k() { gen_leaf_shape dup_points_1k 1000 "" one_point_wire 200000; }
gen_dup_points_2k() { gen_leaf_shape dup_points_2k 2000 "" one_point_wire 200000; }
gen_dup_points_4k() { gen_leaf_shape dup_points_4k 4000 "" one_point_wire 200000; }
gen_dup_points_4k_control() { gen_leaf_shape dup_points_4k_control 4000 1 one_point_wire 200000; }
gen_dup_junctions_1k() { gen_leaf_shape dup_junctions_1k 1000 "" form_copies 200000 "$junction_form"; }
gen_dup_junctions_2k() { gen_leaf_shape dup_junctions_2k 2000 "" form_copies 200000 "$junction_form"; }
gen_dup_junctions_4k() { gen_leaf_shape dup_junctions_4k 4000 "" form_copies 200000 "$junction_form"; }
gen_dup_junctions_4k_control() { gen_leaf_shape dup_junctions_4k_control 4000 1 form_copies 200000 "$junction_form"; }
gen_dup_segments_1k() { gen_leaf_shape dup_segments_1k 1000 "" form_copies 100000 "$segment_form"; }
gen_dup_segments_2k() { gen_leaf_shape dup_segments_2k 2000 "" form_copies 100000 "$segment_form"; }
gen_dup_segments_4k() { gen_leaf_shape dup_segments_4k 4000 "" form_copies 100000 "$segment_form"; }
gen_dup_segments_4k_control() { gen_leaf_shape dup_segments_4k_control 4000 1 form_copies 100000 "$segment_form"; }

# <files> sheets besides an empty root, none of them placed, each holding
# <count> copies of <form> (a printf format of the copy's number): every
# file of the bundle is read, placed or not, and what a sheet keeps of
# its junctions, wires, sheet properties, page instances and legacy
# instance records must stay within 4 bytes per byte of them.
gen_dense_files_shape() {
  name=$1 files=$2 count=$3 form=$4 head=${5:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  { schematic_head R; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  f=0
  while [ $f -lt "$files" ]; do
    {
      schematic_head F$f
      [ -n "$head" ] && printf '%s\n' "$head"
      form_copies "$count" "$form"
      [ -n "$head" ] && printf ')\n'
      printf ')\n'
    } >"$dir/$name/f$f.vodur_sch"
    f=$((f + 1))
  done
  write_design_request "$name" a_top.vodur_sch
}
for n in 8 16 32; do
  eval "gen_dense_junctions_$n() { gen_dense_files_shape dense_junctions_$n $n 249000 '(junction (at %d 0))'; }"
  eval "gen_dense_wires_$n() { gen_dense_files_shape dense_wires_$n $n 124000 '(wire (pts (xy %d 0) (xy 1 1)))'; }"
  eval "gen_dense_properties_$n() { gen_dense_files_shape dense_properties_$n $n 249000 '(property \"\" \"\")' '(sheet (property \"Sheetfile\" \"x.vodur_sch\")'; }"
  eval "gen_dense_pages_$n() { gen_dense_files_shape dense_pages_$n $n 249000 '(page 1)' '(sheet_instances'; }"
  eval "gen_dense_legacy_$n() { gen_dense_files_shape dense_legacy_$n $n 249000 '(path \"/%d\")' '(symbol_instances'; }"
done

for shape in dup_points dup_junctions dup_segments; do
  shape_case ${shape}_1k design-facts
  shape_case ${shape}_2k design-facts - ${shape}_1k
  shape_case ${shape}_4k design-facts ${shape}_4k_control ${shape}_2k
done
for shape in dense_junctions dense_wires dense_properties dense_pages dense_legacy; do
  shape_case ${shape}_8 design-facts
  shape_case ${shape}_16 design-facts - ${shape}_8
  shape_case ${shape}_32 design-facts - ${shape}_16
done
