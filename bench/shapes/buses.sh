# Shapes of bus alias expansion: an alias used many times inside another is
# expanded once, its members kept as references into it and parsed once, and
# the member limits are charged before anything is built.

# One sheet with one bus labelled TOP. The alias TOP lists BIG <uses> times;
# BIG lists <names> names of <bytes> bytes. The control (<control> set) has
# TOP list BIG once, with the same bytes of names in BIG.
gen_bus_alias_shape() {
  name=$1 uses=$2 names=$3 bytes=$4 control=$5
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head B
    printf '(bus (pts (xy 0 0) (xy 100 0)) (uuid "b1"))\n'
    printf '(label "TOP" (at 0 0 0) (uuid "l1"))\n'
    awk -v u="$uses" -v c="$control" 'BEGIN {
      printf "(bus_alias \"TOP\" (members"
      for (i = 0; i < (c ? 1 : u); ++i) printf " \"BIG\""
      printf "))\n"
    }'
    awk -v n="$names" -v b="$bytes" 'BEGIN {
      pad = sprintf("%*s", b - 6, ""); gsub(/ /, "m", pad)
      printf "(bus_alias \"BIG\" (members"
      for (i = 0; i < n; ++i) printf " \"M%05d%s\"", i, pad
      printf "))\n"
    }'
    printf ')\n'
  } >"$dir/$name/bus.vodur_sch"
  write_design_request "$name" bus.vodur_sch
}
# 1x: 499 x 500 = 249,500 members, just within the member limit of 250,000.
gen_bus_alias_499() { gen_bus_alias_shape bus_alias_499 499 500 250 ""; }
gen_bus_alias_499_control() { gen_bus_alias_shape bus_alias_499_control 499 500 250 1; }
gen_bus_alias_250() { gen_bus_alias_shape bus_alias_250 250 500 250 ""; }
gen_bus_alias_998() { gen_bus_alias_shape bus_alias_998 998 500 250 ""; }
gen_bus_alias_1996() { gen_bus_alias_shape bus_alias_1996 1996 500 250 ""; }

# The root places <sheets> copies of one sheet that declares an alias of
# <members> members and has no bus; the control places the sheet once.
# The sheet's aliases are the design's whatever the number of its
# occurrences, so they are read once.
gen_bus_alias_sheets() {
  name=$1 sheets=$2 members=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    sheet_copies "$sheets" p.vodur_sch s%05d n%05d
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  {
    schematic_head P
    awk -v n="$members" 'BEGIN {
      printf "(bus_alias \"WIDE\" (members"
      for (i = 0; i < n; ++i) printf " \"W%06d\"", i
      printf "))\n"
    }'
    printf ')\n'
  } >"$dir/$name/p.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
gen_bus_alias_sheets_500() { gen_bus_alias_sheets bus_alias_sheets_500 500 50000; }
gen_bus_alias_sheets_1000() { gen_bus_alias_sheets bus_alias_sheets_1000 1000 50000; }
gen_bus_alias_sheets_2000() { gen_bus_alias_sheets bus_alias_sheets_2000 2000 50000; }
gen_bus_alias_sheets_control() { gen_bus_alias_sheets bus_alias_sheets_control 1 50000; }

# A parent bus "P[0..<members>-1]" passes one sheet whose <pins> pins, all
# named "C[0..1]", lie on it; the child's hierarchical bus label is
# "C[0..1]". The bus has a point under every pin, so every pin promotes the
# same parent bus into the same child bus, which the first pin has already
# done. The control has one pin.
gen_bus_pins() {
  name=$1 pins=$2 members=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    awk -v n="$pins" -v m="$members" 'BEGIN {
      printf "(bus (pts"
      for (i = 0; i <= n; ++i) printf " (xy %d 0)", i
      printf ") (uuid \"b1\"))\n"
      printf "(label \"P[0..%d]\" (at 0 0 0) (uuid \"l1\"))\n", m - 1
      printf "(sheet (at 0 0) (size %d 20) (uuid \"s1\") (property \"Sheetname\" \"kid\") (property \"Sheetfile\" \"kid.vodur_sch\")", n + 10
      for (i = 0; i < n; ++i) printf "\n  (pin \"C[0..1]\" input (at %d 0 90) (uuid \"p%06d\"))", i + 1, i
      printf ")\n"
    }'
    printf ')\n'
  } >"$dir/$name/a_top.vodur_sch"
  {
    schematic_head K
    printf '(bus (pts (xy 0 0) (xy 10 0)) (uuid "b1"))\n'
    printf '(hierarchical_label "C[0..1]" (shape input) (at 0 0 0) (uuid "h1"))\n'
    printf ')\n'
  } >"$dir/$name/kid.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
gen_bus_pins_1000() { gen_bus_pins bus_pins_1000 1000 100000; }
gen_bus_pins_2000() { gen_bus_pins bus_pins_2000 2000 100000; }
gen_bus_pins_4000() { gen_bus_pins bus_pins_4000 4000 100000; }
gen_bus_pins_control() { gen_bus_pins bus_pins_control 1 100000; }

# The alias P lists N <count> times; N lists the empty alias V <count>
# times, then the name m: <count> members, each use of N a walk of <count>
# items that make nothing but its one member. The control has one N.
gen_bus_alias_repeat() {
  name=$1 count=$2 uses=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head B
    printf '(bus (pts (xy 0 0) (xy 100 0)) (uuid "b1"))\n'
    printf '(label "P" (at 0 0 0) (uuid "l1"))\n'
    awk -v n="$count" -v u="$uses" 'BEGIN {
      printf "(bus_alias P (members"; for (i = 0; i < u; ++i) printf " N"; printf "))\n"
      printf "(bus_alias N (members"; for (i = 0; i < n; ++i) printf " V"; printf " m))\n"
      printf "(bus_alias V (members))\n"
    }'
    printf ')\n'
  } >"$dir/$name/bus.vodur_sch"
  write_design_request "$name" bus.vodur_sch
}
gen_bus_alias_repeat_4000() { gen_bus_alias_repeat bus_alias_repeat_4000 4000 4000; }
gen_bus_alias_repeat_8000() { gen_bus_alias_repeat bus_alias_repeat_8000 8000 8000; }
gen_bus_alias_repeat_16000() { gen_bus_alias_repeat bus_alias_repeat_16000 16000 16000; }
gen_bus_alias_repeat_control() { gen_bus_alias_repeat bus_alias_repeat_control 16000 1; }

# A chain of <levels> aliases, each listing the next twice and once inside a
# group, ending in an empty alias: 3^<levels> uses of the last one. An
# earlier engine does not finish 24 levels, let alone 48 (run those
# without BENCH_BEFORE). The control is one level.
gen_bus_alias_chain() {
  name=$1 levels=$2
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head B
    printf '(bus (pts (xy 0 0) (xy 100 0)) (uuid "b1"))\n'
    printf '(label "A0" (at 0 0 0) (uuid "l1"))\n'
    awk -v n="$levels" 'BEGIN {
      for (i = 0; i < n; ++i) printf "(bus_alias A%d (members A%d \"X{A%d}\" A%d))\n", i, i + 1, i + 1, i + 1
      printf "(bus_alias A%d (members))\n", n
    }'
    printf ')\n'
  } >"$dir/$name/bus.vodur_sch"
  write_design_request "$name" bus.vodur_sch
}
gen_bus_alias_chain_12() { gen_bus_alias_chain bus_alias_chain_12 12; }
gen_bus_alias_chain_24() { gen_bus_alias_chain bus_alias_chain_24 24; }
gen_bus_alias_chain_48() { gen_bus_alias_chain bus_alias_chain_48 48; }
gen_bus_alias_chain_control() { gen_bus_alias_chain bus_alias_chain_control 1; }

# One local label on a wire: the group "{a a ... a}" of <members> members of
# one name, then, when <bytes> is set, one member that pads the label to
# <bytes> bytes. The members share one group and one label, so the label
# is weighed once for them all. The control ("control") is one member of
# the same bytes.
gen_bus_group() {
  name=$1 members=$2 bytes=$3 mode=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head B
    printf '(wire (pts (xy 0 0) (xy 100 0)) (uuid "w1"))\n'
    awk -v n="$members" -v b="$bytes" -v mode="$mode" 'BEGIN {
      # The label is b bytes when b is set, else the n members and braces.
      total = b ? b : 2 * n + 1
      printf "(label \"{"
      if (mode == "control") {
        for (i = 0; i < total - 2; ++i) printf "a"
      } else {
        for (i = 0; i < n; ++i) printf (i ? " a" : "a")
        if (b) { printf " "; for (i = 2 * n + 1; i < total - 1; ++i) printf "p" }
      }
      printf "}\" (at 0 0 0) (uuid \"l1\"))\n"
    }'
    printf ')\n'
  } >"$dir/$name/bus.vodur_sch"
  write_design_request "$name" bus.vodur_sch
}
gen_bus_group_62k() { gen_bus_group bus_group_62k 62500 "" case; }
gen_bus_group_125k() { gen_bus_group bus_group_125k 125000 "" case; }
gen_bus_group_249k() { gen_bus_group bus_group_249k 249000 "" case; }
gen_bus_group_249k_1m() { gen_bus_group bus_group_249k_1m 249000 1048576 case; }
gen_bus_group_125k_control() { gen_bus_group bus_group_125k_control 125000 "" control; }
gen_bus_group_249k_control() { gen_bus_group bus_group_249k_control 249000 "" control; }
gen_bus_group_249k_1m_control() { gen_bus_group bus_group_249k_1m_control 249000 1048576 control; }

shape_case bus_alias_250 design-facts
shape_case bus_alias_499 design-facts bus_alias_499_control bus_alias_250
shape_case bus_alias_998 design-facts bus_alias_499_control bus_alias_499
shape_case bus_alias_1996 design-facts bus_alias_499_control bus_alias_998
shape_case bus_alias_sheets_500 design-facts
shape_case bus_alias_sheets_1000 design-facts bus_alias_sheets_control bus_alias_sheets_500
shape_case bus_alias_sheets_2000 design-facts bus_alias_sheets_control bus_alias_sheets_1000
shape_case bus_pins_1000 design-facts
shape_case bus_pins_2000 design-facts bus_pins_control bus_pins_1000
shape_case bus_pins_4000 design-facts bus_pins_control bus_pins_2000
shape_case bus_alias_repeat_4000 design-facts
shape_case bus_alias_repeat_8000 design-facts bus_alias_repeat_control bus_alias_repeat_4000
shape_case bus_alias_repeat_16000 design-facts bus_alias_repeat_control bus_alias_repeat_8000
shape_case bus_alias_chain_12 design-facts bus_alias_chain_control
shape_case bus_alias_chain_24 design-facts bus_alias_chain_control bus_alias_chain_12
shape_case bus_alias_chain_48 design-facts bus_alias_chain_control bus_alias_chain_24
shape_case bus_group_62k design-facts
shape_case bus_group_125k design-facts bus_group_125k_control bus_group_62k
shape_case bus_group_249k design-facts bus_group_249k_control bus_group_125k
shape_case bus_group_249k_1m design-facts bus_group_249k_1m_control
