# Shapes of a reused leaf that holds many label drivers at one point: what
# the leaf's labels derive (their subgraph, order, repeats and charges) is
# the definition's, so each placement costs what its own pins add, and a
# request that a count or budget refuses costs about the time of its bytes.

# The hierarchy above the leaf: each level in <levels> ("250", "10 100",
# "10 10 12") places that many copies of the next sheet, the last level the
# leaf l.vodur_sch itself. Written into $dir/<name>/.
write_reuse_levels() {
  name=$1 levels=$2
  set -- $levels
  level=0
  file=a_top.vodur_sch
  while [ $# -gt 0 ]; do
    if [ $# -eq 1 ]; then next=l.vodur_sch; else next=s$((level + 1)).vodur_sch; fi
    { schematic_head "S$level"; sheet_copies "$1" "$next" "s${level}_%05d" "s${level}_%05d"; printf ')\n'; } \
      >"$dir/$name/$file"
    file=$next
    level=$((level + 1))
    shift
  done
}

# The root of two leaf files of one body, l.vodur_sch and k.vodur_sch,
# each placed <count> times. Written into $dir/<name>/.
write_twin_root() {
  {
    schematic_head S0
    sheet_copies "$2" l.vodur_sch l%05d l%05d
    sheet_copies "$2" k.vodur_sch k%05d k%05d
    printf ')\n'
  } >"$dir/$1/a_top.vodur_sch"
}

# The leaf: a resistor whose pin 1 at (0, 0) carries <count> labels of form
# <form>: "same" (the 4-byte text "NETA"), "distinct" (8-byte texts
# "L0000000" up), "long_alias" (one 1,000,000-byte text, and a label "A"
# that names the net), "long_uuid" (distinct 8-byte texts each written with
# one uuid of 1,000,000 bytes).
write_reuse_leaf() {
  out=$1 form=$2 count=$3
  {
    schematic_head L
    printf '%s\n' "$resistor_library"
    printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k"))\n'
    case $form in
      same) awk -v n="$count" 'BEGIN { for (i = 0; i < n; ++i) printf "(label \"NETA\" (at 0 0 0) (uuid \"l%d\"))\n", i }' ;;
      distinct) awk -v n="$count" 'BEGIN { for (i = 0; i < n; ++i) printf "(label \"L%07d\" (at 0 0 0) (uuid \"l%d\"))\n", i, i }' ;;
      long_alias)
        { repeat 1000000 x; echo; } >"$out.text"
        awk -v n="$count" -v f="$out.text" 'BEGIN { getline t <f; for (i = 0; i < n; ++i) printf "(label \"%s\" (at 0 0 0) (uuid \"l%d\"))\n", t, i }'
        printf '(label "A" (at 0 0 0) (uuid "a1"))\n'
        ;;
      long_uuid)
        { repeat 1000000 u; echo; } >"$out.text"
        awk -v n="$count" -v f="$out.text" 'BEGIN { getline u <f; for (i = 0; i < n; ++i) printf "(label \"L%07d\" (at 0 0 0) (uuid \"%s\"))\n", i, u }'
        ;;
    esac
    printf ')\n'
  } >"$out"
  rm -f "$out.text"
}

# <levels> above a leaf of <count> labels of <form>; with <twin> set, the
# last level places two leaf files of one body, each <last> times.
gen_reuse_driver_shape() {
  name=$1 levels=$2 form=$3 count=$4 twin=${5:-}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  write_reuse_levels "$name" "$levels"
  write_reuse_leaf "$dir/$name/l.vodur_sch" "$form" "$count"
  if [ -n "$twin" ]; then
    cp "$dir/$name/l.vodur_sch" "$dir/$name/k.vodur_sch"
    write_twin_root "$name" "$levels"
  fi
  write_design_request "$name" a_top.vodur_sch
}

# 20,000 labels of one 4-byte text on the pin, placed <S> times (refused by
# the graph's link count from 500 on, by the design's retained string budget
# at 4,000); 2,000 distinct 8-byte labels placed 10,000 times; through two
# and three levels. The control is the leaf placed once.
gen_reuse_same_1() { gen_reuse_driver_shape reuse_same_1 1 same 20000; }
for s in 250 500 1000 2000 4000; do
  eval "gen_reuse_same_$s() { gen_reuse_driver_shape reuse_same_$s $s same 20000; }"
done
gen_reuse_same_10x100() { gen_reuse_driver_shape reuse_same_10x100 "10 100" same 20000; }
gen_reuse_same_10x10x12() { gen_reuse_driver_shape reuse_same_10x10x12 "10 10 12" same 20000; }
gen_reuse_distinct_1() { gen_reuse_driver_shape reuse_distinct_1 1 distinct 2000; }
gen_reuse_distinct_10000() { gen_reuse_driver_shape reuse_distinct_10000 10000 distinct 2000; }
# 240 labels of one text placed 1,000 times: an answer under the counts.
gen_reuse_same240_1000() { gen_reuse_driver_shape reuse_same240_1000 1000 same 240; }

# 60 labels of one 1,000,000-byte text and a label "A" naming the net,
# placed <S> times; through two levels; and two leaf files of that body.
for s in 1 50 100 200; do
  eval "gen_reuse_alias_$s() { gen_reuse_driver_shape reuse_alias_$s $s long_alias 60; }"
done
for s in 5 10 20; do
  eval "gen_reuse_alias_10x$s() { gen_reuse_driver_shape reuse_alias_10x$s \"10 $s\" long_alias 60; }"
done
for s in 25 50 100; do
  eval "gen_reuse_alias_twin_$s() { gen_reuse_driver_shape reuse_alias_twin_$s $s long_alias 60 twin; }"
done

# 60 labels of distinct 8-byte texts each written with one 1,000,000-byte
# uuid, placed <S> times.
for s in 1 50 100 200; do
  eval "gen_reuse_uuid_$s() { gen_reuse_driver_shape reuse_uuid_$s $s long_uuid 60; }"
done

shape_case reuse_same_250 design-facts reuse_same_1
shape_case reuse_same_500 design-facts - reuse_same_250
shape_case reuse_same_1000 design-facts - reuse_same_500
shape_case reuse_same_2000 design-facts - reuse_same_1000
shape_case reuse_same_4000 design-facts - reuse_same_2000
shape_case reuse_same_10x100 design-facts reuse_same_1
shape_case reuse_same_10x10x12 design-facts reuse_same_1
shape_case reuse_distinct_10000 design-facts reuse_distinct_1
shape_case reuse_same240_1000 design-facts reuse_same_1
shape_case reuse_alias_50 design-facts reuse_alias_1
shape_case reuse_alias_100 design-facts - reuse_alias_50
shape_case reuse_alias_200 design-facts - reuse_alias_100
shape_case reuse_alias_10x5 design-facts reuse_alias_1
shape_case reuse_alias_10x10 design-facts - reuse_alias_10x5
shape_case reuse_alias_10x20 design-facts - reuse_alias_10x10
shape_case reuse_alias_twin_25 design-facts reuse_alias_1
shape_case reuse_alias_twin_50 design-facts - reuse_alias_twin_25
shape_case reuse_alias_twin_100 design-facts - reuse_alias_twin_50
shape_case reuse_uuid_50 design-facts reuse_uuid_1
shape_case reuse_uuid_100 design-facts - reuse_uuid_50
shape_case reuse_uuid_200 design-facts - reuse_uuid_100
