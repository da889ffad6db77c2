# Shapes of a reused leaf that holds many of one thing: labels of each kind,
# power symbols, wires, junctions, no-connects, bus entries, buses, a child
# sheet of many pins, texts, long names and long uuids. What derives from
# the leaf's definition is made once, so each placement costs what it adds
# of its own, and a request that a limit refuses costs about its bytes.

# A two-pin resistor, pin 1 at (0, 0) and pin 2 at (10, 0), and a power
# symbol, held here: other shape files set names of their own.
family_library='(lib_symbols (symbol "Device:R" (property "Reference" "R") (symbol "R_0_1"
  (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
  (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
 (symbol "power:P" (power) (symbol "P_0_1" (pin power_in line (at 0 0 0) (length 0) (name "P") (number "1") hide))))'
family_resistor='(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k"))'

# A text of <bytes> bytes of <letter> on one line of the file <out>, for
# awk's getline: -v cannot hold it.
family_text() { { repeat "$2" "$3"; echo; } >"$1"; }

# The <count> copies of one thing that the leaf holds, as <form> says.
# "One point" forms sit on the resistor's pin 1; "spread" forms each have a
# point of their own, 10 apart on rows of 500. <text> is a file of one
# long line for the forms that use one.
family_body() {
  body_form=$1 body_count=$2 body_text=${3:-/dev/null}
  awk -v n="$body_count" -v form="$body_form" -v f="$body_text" 'BEGIN {
    getline t <f
    for (i = 0; i < n; ++i) {
      x = 20 + 10 * (i % 500); y = 20 + 10 * int(i / 500)
      if (form == "hier_same") printf "(hierarchical_label \"H\" (shape input) (at 0 0 0) (uuid \"h%d\"))\n", i
      else if (form == "hier_distinct") printf "(hierarchical_label \"H%07d\" (shape input) (at 0 0 0) (uuid \"h%d\"))\n", i, i
      else if (form == "hier_spread_same") printf "(hierarchical_label \"H\" (shape input) (at %d %d 0) (uuid \"h%d\"))\n", x, y, i
      else if (form == "hier_long") printf "(hierarchical_label \"%s\" (shape input) (at 0 0 0) (uuid \"h%d\"))\n", t, i
      else if (form == "hier_long_uuid") printf "(hierarchical_label \"H%07d\" (shape input) (at 0 0 0) (uuid \"%s\"))\n", i, t
      else if (form == "global_long_uuid") printf "(global_label \"G%07d\" (shape input) (at 0 0 0) (uuid \"%s\"))\n", i, t
      else if (form == "power_long_uuid") printf "(symbol (lib_id \"power:P\") (at 0 0 0) (unit 1) (uuid \"%s\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"V%07d\"))\n", t, i, i
      else if (form == "global_long") printf "(global_label \"%s\" (shape input) (at 0 0 0) (uuid \"g%d\"))\n", t, i
      else if (form == "global_same") printf "(global_label \"G\" (shape input) (at 0 0 0) (uuid \"g%d\"))\n", i
      else if (form == "global_distinct") printf "(global_label \"G%07d\" (shape input) (at 0 0 0) (uuid \"g%d\"))\n", i, i
      else if (form == "global_spread") printf "(global_label \"G\" (shape input) (at %d %d 0) (uuid \"g%d\"))\n", x, y, i
      else if (form == "local_spread") printf "(label \"L\" (at %d %d 0) (uuid \"l%d\"))\n", x, y, i
      else if (form == "power_same") printf "(symbol (lib_id \"power:P\") (at 0 0 0) (unit 1) (uuid \"v%d\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"VCC\"))\n", i, i
      else if (form == "power_distinct") printf "(symbol (lib_id \"power:P\") (at 0 0 0) (unit 1) (uuid \"v%d\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"V%07d\"))\n", i, i, i
      else if (form == "power_long") printf "(symbol (lib_id \"power:P\") (at 0 0 0) (unit 1) (uuid \"v%d\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"%s\"))\n", i, i, t
      else if (form == "resistors_same") printf "(symbol (lib_id \"Device:R\") (at 0 0 0) (unit 1) (uuid \"r%d\") (property \"Reference\" \"R%d\") (property \"Value\" \"1k\"))\n", i + 2, i + 2
      else if (form == "power_spread") printf "(symbol (lib_id \"power:P\") (at %d %d 0) (unit 1) (uuid \"v%d\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"VCC\"))\n", x, y, i, i
      else if (form == "wires_spread") printf "(wire (pts (xy %d %d) (xy %d %d)) (uuid \"w%d\"))\n", x, y, x + 5, y, i
      else if (form == "wire_chain") printf "(wire (pts (xy %d 0) (xy %d 0)) (uuid \"w%d\"))\n", 10 + 10 * i, 20 + 10 * i, i
      else if (form == "junctions_spread") printf "(junction (at %d %d) (uuid \"j%d\"))\n", x, y, i
      else if (form == "no_connects_spread") printf "(no_connect (at %d %d) (uuid \"c%d\"))\n", x, y, i
      else if (form == "no_connects_same") printf "(no_connect (at 0 0) (uuid \"c%d\"))\n", i
      else if (form == "buses_spread") printf "(bus (pts (xy %d %d) (xy %d %d)) (uuid \"b%d\"))\n", x, y, x + 5, y, i
      else if (form == "bus_entries") printf "(bus_entry (at %d -10) (size 2.54 2.54) (uuid \"e%d\"))\n", 10 * i, i
      else if (form == "texts_many") printf "(text \"T%07d\" (at %d %d 0) (uuid \"t%d\"))\n", i, x, y, i
      else if (form == "texts_long") printf "(text \"%s\" (at %d %d 0) (uuid \"t%d\"))\n", t, x, y, i
    }
  }'
  # A bus under the entries, named so that each entry taps a member.
  [ "$body_form" = bus_entries ] && printf '(bus (pts (xy 0 -10) (xy %d -10)) (uuid "bb"))\n(label "D[0..15]" (at 0 -10 0) (uuid "bl"))\n' $((10 * body_count))
  :
}

# <count> sheet forms placing <file>, 30 apart from x = <offset>, their
# uuids and names <prefix> and the copy's number, each with <pins>: ""
# none; "one" a pin "H" at the sheet's point; "joined" a pin "H" at
# (0, 10), where every copy's pin meets; "same:<k>" <k> pins "H";
# "distinct:<k>" pins "H0000000" up; "long:<k>" <k> pins named by the
# text file <text>;
# "long_uuid:<k>" pins "P0000000" up, each of the one uuid in <text>;
# "child:<k>" pins "P0000000" up, 10 apart; "child_one:<k>" those pins
# all at (x, 0).
family_sheets() {
  # Own names: the caller's variables are the shell's.
  awk -v n="$1" -v file="$2" -v p="$3" -v pins="$4" -v f="${5:-/dev/null}" -v o="${6:-0}" 'BEGIN {
    getline t <f
    kind = pins; k = 0
    if (split(pins, a, ":") == 2) { kind = a[1]; k = a[2] }
    for (i = 0; i < n; ++i) {
      x = o + 30 * i
      printf "(sheet (at %d 10) (size 20 20) (uuid \"%s%05d\") (property \"Sheetname\" \"%s%05d\") (property \"Sheetfile\" \"%s\")", x, p, i, p, i, file
      if (kind == "one") printf " (pin \"H\" input (at %d 10 0) (uuid \"%sp%05d\"))", x, p, i
      if (kind == "joined") printf " (pin \"H\" input (at 0 10 0) (uuid \"%sp%05d\"))", p, i
      for (j = 0; j < k; ++j) {
        if (kind == "same") printf "\n  (pin \"H\" input (at %d 10 0) (uuid \"%sp%05d_%d\"))", x, p, i, j
        else if (kind == "distinct") printf "\n  (pin \"H%07d\" input (at %d 10 0) (uuid \"%sp%05d_%d\"))", j, x, p, i, j
        else if (kind == "long") printf "\n  (pin \"%s\" input (at %d 10 0) (uuid \"%sp%05d_%d\"))", t, x, p, i, j
        else if (kind == "long_uuid") printf "\n  (pin \"P%07d\" input (at %d 10 0) (uuid \"%s\"))", j, x, t
        else if (kind == "child") printf "\n  (pin \"P%07d\" input (at %d %d 0) (uuid \"%sp%05d_%d\"))", j, x, 10 + 10 * j, p, i, j
        else if (kind == "child_one") printf "\n  (pin \"P%07d\" input (at %d 0 0) (uuid \"%sp%05d_%d\"))", j, x, p, i, j
      }
      printf ")\n"
    }
  }'
}

# The bundle <name>: each level in <levels> ("250", "10 100", "10 10 12")
# places that many copies of the next sheet, the last level the leaf
# l.vodur_sch, with <pins> (family_sheets) on each of its placements. The
# leaf holds a resistor and <count> of <form> (family_body); with <child>
# set (pins as family_sheets takes them) it also places c.vodur_sch once
# with those pins, and the child holds, on one point, a hierarchical label
# of each pin's name (<child_form> "labels"), one of the long text
# ("long"), or nothing ("none"). With <twin> set the last level also
# places a second leaf file of the same body, k.vodur_sch, as many times.
# <bytes> is the length of the long text that long forms and pins use.
gen_family_shape() {
  name=$1 levels=$2 form=$3 count=$4 pins=${5:-} twin=${6:-} child=${7:-} child_form=${8:-} bytes=${9:-1000000}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  text=$dir/$name.text
  letter=N
  case $pins$form$child in *uuid*) letter=u ;; esac
  family_text "$text" "$bytes" "$letter"
  set -- $levels
  level=0
  file=a_top.vodur_sch
  while [ $# -gt 0 ]; do
    if [ $# -eq 1 ]; then next=l.vodur_sch; p=$pins; else next=s$((level + 1)).vodur_sch; p=; fi
    {
      schematic_head "S$level"
      family_sheets "$1" "$next" "s${level}_" "$p" "$text"
      [ -n "$twin" ] && [ $# -eq 1 ] && family_sheets "$1" k.vodur_sch "t${level}_" "$p" "$text" 15
      printf ')\n'
    } >"$dir/$name/$file"
    file=$next
    level=$((level + 1))
    shift
  done
  {
    schematic_head L
    printf '%s\n%s\n' "$family_library" "$family_resistor"
    family_body "$form" "$count" "$text"
    [ -n "$child" ] && family_sheets 1 c.vodur_sch c "$child" "$text"
    printf ')\n'
  } >"$dir/$name/l.vodur_sch"
  [ -n "$twin" ] && cp "$dir/$name/l.vodur_sch" "$dir/$name/k.vodur_sch"
  if [ -n "$child" ]; then
    {
      schematic_head C
      case $child_form in
        labels) awk -v n="${child#*:}" 'BEGIN { for (j = 0; j < n; ++j) printf "(hierarchical_label \"P%07d\" (shape input) (at 0 0 0) (uuid \"q%d\"))\n", j, j }' ;;
        long) family_body hier_long 1 "$text" ;;
      esac
      printf ')\n'
    } >"$dir/$name/c.vodur_sch"
  fi
  rm -f "$text"
  write_design_request "$name" a_top.vodur_sch
}

# <name> <levels> <form> <count> [<pins> <twin> <child> <child_form>] as a
# generator gen_<name>.
family_row() { eval "gen_$1() { gen_family_shape $1 \"$2\" $3 $4 \"${5:-}\" \"${6:-}\" \"${7:-}\" \"${8:-}\"; }"; }

# 20,000 hierarchical labels "H" on the resistor's pin, placed <S> times:
# refused by the graph's link count, then by the design's retained string
# budget; with a sheet pin "H" on each placement; through two and three
# levels; and two leaf files of one body. The control is the leaf placed once.
for s in 1 50 100 200 1000 2000; do family_row family_hier_same_$s $s hier_same 20000; done
for s in 100 200; do family_row family_hier_pin_$s $s hier_same 20000 one; done
family_row family_hier_same_10x10 "10 10" hier_same 20000
family_row family_hier_same_10x20 "10 20" hier_same 20000
family_row family_hier_same_10x10x10 "10 10 10" hier_same 20000
for s in 50 100; do family_row family_hier_same_twin_$s $s hier_same 20000 "" twin; done
# 20,000 distinct hierarchical labels on the pin, placed <S> times; and
# placed once by a middle sheet whose one placement has a pin for each,
# the middle sheet placed <S> times.
for s in 1 100 200; do family_row family_hier_distinct_$s $s hier_distinct 20000; done
for s in 100 200; do family_row family_hier_pins_$s "$s 1" hier_distinct 20000 distinct:20000; done
# The 20,000 labels "H" bound by 20,000 pins "H" on the middle sheet's one
# placement of the leaf, the middle sheet placed 200 times; and by one pin
# "H" on each of 200 placements, all at one point.
family_row family_hier_same_pins_200 "200 1" hier_same 20000 same:20000
family_row family_hier_same_joined_200 200 hier_same 20000 joined
# 100 hierarchical labels "H", each at its own point, with a sheet pin "H"
# on each placement, the pins apart or all at one point of the root (one
# net of every copy); 100 local labels of one name at their own points.
for s in 1 1000 2000; do
  family_row family_hier_spread_$s $s hier_spread_same 100 one
  family_row family_hier_joined_$s $s hier_spread_same 100 joined
  family_row family_local_spread_$s $s local_spread 100
done

# 20,000 global labels on the pin, of one name and of distinct names,
# placed 1,000 times: refused by the design's union work. 100 global labels
# of one name, each at its own point, placed 1,000 and 2,000 times: one
# net of 100,000 and 200,000 subgraphs, answered.
for s in 1 1000; do
  family_row family_global_same_$s $s global_same 20000
  family_row family_global_distinct_$s $s global_distinct 20000
done
for s in 1 1000 2000; do family_row family_global_spread_$s $s global_spread 100; done

# 20,000 power symbols of one value on the pin, placed <S> times, through
# two and three levels and as two leaf files; and of distinct values: the
# design's union work refuses them. 2,000 of one value, each at its own
# point, placed 100 times (answered) and 200 times (refused by the leaf's
# coordinate count). 20,000 resistors on one point, every pin of theirs
# at (0, 0) or (10, 0), placed <S> times.
for s in 1 250 500 1000; do family_row family_power_same_$s $s power_same 20000; done
family_row family_power_same_10x50 "10 50" power_same 20000
family_row family_power_same_10x10x10 "10 10 10" power_same 20000
family_row family_power_same_twin_500 500 power_same 20000 "" twin
for s in 1 1000; do family_row family_power_distinct_$s $s power_distinct 20000; done
for s in 1 100 200; do family_row family_power_spread_$s $s power_spread 2000; done
for s in 1 100 200 400; do family_row family_resistors_same_$s $s resistors_same 20000; done

# 100 wires, junctions, no-connects, buses and bus entries, each at its own
# point (the entries on one bus), and a chain of 100 wires, placed 1,000
# and 2,000 times: answered, or refused by a count of the leaf's own.
for form in wires_spread junctions_spread no_connects_spread wire_chain buses_spread bus_entries; do
  for s in 1 1000 2000; do family_row family_${form}_$s $s $form 100; done
done

# A leaf that places a child sheet with 2,000 pins on the resistor's pin,
# the child a hierarchical label of each pin's name, placed <S> times
# (refused by the hierarchy binding count); and the 2,000 pins 10 apart,
# placed 50 times (answered) and 100 times.
for s in 1 100 200 400 800; do family_row family_child_pins_$s $s no_connects_same 0 "" "" child_one:2000 labels; done
for s in 50 100; do family_row family_child_spread_$s $s no_connects_same 0 "" "" child:2000 labels; done

# Long names: 60 hierarchical labels of one 1,000,000-byte text on the pin,
# bound by a sheet pin of that text in a middle sheet placed <S> times;
# a leaf whose child sheet has 60 pins of that text, the child one
# hierarchical label of it, placed <S> times; 60 global labels and 60
# power symbols of that text placed 100 times.
for s in 1 50 100; do
  family_row family_hier_long_$s "$s 1" hier_long 60 long:1
  family_row family_child_long_$s $s no_connects_same 0 "" "" long:60 long
done
family_row family_global_long_100 100 global_long 60
family_row family_power_long_100 100 power_long 60
# Long uuids: 60 hierarchical labels of distinct 8-byte texts each written
# with one 1,000,000-byte uuid, placed <S> times, and bound by a pin each
# in a middle sheet placed 50 times; 60 global labels, 60 power symbols and
# 60 pins of the leaf's child of one such uuid, placed 100 times.
for s in 1 12 25 50; do family_row family_hier_uuid_$s $s hier_long_uuid 60; done
family_row family_hier_uuid_pins_50 "50 1" hier_long_uuid 60 distinct:60
family_row family_global_uuid_100 100 global_long_uuid 60
family_row family_power_uuid_100 100 power_long_uuid 60
family_row family_child_uuid_100 100 no_connects_same 0 "" "" long_uuid:60 labels
# Texts, on no net: 20,000 short ones placed 100 times, 60 of 1,000,000
# bytes placed 200 times.
family_row family_texts_many_100 100 texts_many 20000
family_row family_texts_long_200 200 texts_long 60

shape_case family_hier_same_50 design-facts family_hier_same_1
shape_case family_hier_same_100 design-facts - family_hier_same_50
shape_case family_hier_same_200 design-facts - family_hier_same_100
shape_case family_hier_same_1000 design-facts family_hier_same_1
shape_case family_hier_same_2000 design-facts - family_hier_same_1000
shape_case family_hier_pin_100 design-facts family_hier_same_1
shape_case family_hier_pin_200 design-facts - family_hier_pin_100
shape_case family_hier_same_10x10 design-facts family_hier_same_1
shape_case family_hier_same_10x20 design-facts - family_hier_same_10x10
shape_case family_hier_same_10x10x10 design-facts family_hier_same_1
shape_case family_hier_same_twin_50 design-facts family_hier_same_1
shape_case family_hier_same_twin_100 design-facts - family_hier_same_twin_50
shape_case family_hier_distinct_100 design-facts family_hier_distinct_1
shape_case family_hier_distinct_200 design-facts - family_hier_distinct_100
shape_case family_hier_pins_100 design-facts family_hier_distinct_1
shape_case family_hier_pins_200 design-facts - family_hier_pins_100
shape_case family_hier_same_pins_200 design-facts family_hier_same_1
shape_case family_hier_same_joined_200 design-facts family_hier_same_1
shape_case family_hier_spread_1000 design-facts family_hier_spread_1
shape_case family_hier_spread_2000 design-facts - family_hier_spread_1000
shape_case family_hier_joined_1000 design-facts family_hier_joined_1
shape_case family_hier_joined_2000 design-facts - family_hier_joined_1000
shape_case family_local_spread_1000 design-facts family_local_spread_1
shape_case family_local_spread_2000 design-facts - family_local_spread_1000
shape_case family_global_same_1000 design-facts family_global_same_1
shape_case family_global_distinct_1000 design-facts family_global_distinct_1
shape_case family_global_spread_1000 design-facts family_global_spread_1
shape_case family_global_spread_2000 design-facts - family_global_spread_1000
shape_case family_power_same_250 design-facts family_power_same_1
shape_case family_power_same_500 design-facts - family_power_same_250
shape_case family_power_same_1000 design-facts - family_power_same_500
shape_case family_power_same_10x50 design-facts family_power_same_1
shape_case family_power_same_10x10x10 design-facts family_power_same_1
shape_case family_power_same_twin_500 design-facts family_power_same_1
shape_case family_power_distinct_1000 design-facts family_power_distinct_1
shape_case family_power_spread_100 design-facts family_power_spread_1
shape_case family_power_spread_200 design-facts - family_power_spread_100
shape_case family_resistors_same_100 design-facts family_resistors_same_1
shape_case family_resistors_same_200 design-facts - family_resistors_same_100
shape_case family_resistors_same_400 design-facts - family_resistors_same_200
for form in wires_spread junctions_spread no_connects_spread wire_chain buses_spread bus_entries; do
  shape_case family_${form}_1000 design-facts family_${form}_1
  shape_case family_${form}_2000 design-facts - family_${form}_1000
done
shape_case family_child_pins_100 design-facts family_child_pins_1
shape_case family_child_pins_200 design-facts - family_child_pins_100
shape_case family_child_pins_400 design-facts - family_child_pins_200
shape_case family_child_pins_800 design-facts - family_child_pins_400
shape_case family_child_spread_50 design-facts family_child_pins_1
shape_case family_child_spread_100 design-facts - family_child_spread_50
shape_case family_hier_long_50 design-facts family_hier_long_1
shape_case family_hier_long_100 design-facts - family_hier_long_50
shape_case family_child_long_50 design-facts family_child_long_1
shape_case family_child_long_100 design-facts - family_child_long_50
shape_case family_global_long_100 design-facts
shape_case family_power_long_100 design-facts
shape_case family_hier_uuid_12 design-facts family_hier_uuid_1
shape_case family_hier_uuid_25 design-facts - family_hier_uuid_12
shape_case family_hier_uuid_50 design-facts - family_hier_uuid_25
shape_case family_hier_uuid_pins_50 design-facts family_hier_uuid_1
shape_case family_global_uuid_100 design-facts
shape_case family_power_uuid_100 design-facts
shape_case family_child_uuid_100 design-facts
shape_case family_texts_many_100 design-facts
shape_case family_texts_long_200 design-facts
