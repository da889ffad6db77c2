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

shape_case bus_alias_250 design-facts
shape_case bus_alias_499 design-facts bus_alias_499_control bus_alias_250
shape_case bus_alias_998 design-facts bus_alias_499_control bus_alias_499
shape_case bus_alias_1996 design-facts bus_alias_499_control bus_alias_998
