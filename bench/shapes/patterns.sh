# Shapes of netclass patterns: a "[" that no "]" closes is a literal, and
# a pattern of many of them is read in one walk, however long it is.

# Two resistors on a wire and a project whose one pattern, of its declared
# class, is <unit> repeated <count> times. Every pattern here is refused
# by the match work once it is counted. The control's unit is a plain
# character as long, so it counts as many tokens.
gen_pattern_shape() {
  name=$1 unit=$2 count=$3
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  awk -v u="$unit" -v n="$count" 'BEGIN {
    printf "{\"net_settings\":{\"classes\":[{\"name\":\"C\"}],\"netclass_patterns\":[{\"netclass\":\"C\",\"pattern\":\""
    for (i = 0; i < n; ++i) printf "%s", u
    printf "\"}]}}\n"
  }' >"$dir/$name/p.vodur_pro"
  {
    schematic_head R
    printf '%s\n' "$resistor_library"
    awk -v f="$resistor_format" 'BEGIN { for (i = 1; i <= 2; ++i) printf f, 20 * i, i, i }'
    printf '(wire (pts (xy 30 0) (xy 40 0)) (uuid "w1"))\n)\n'
  } >"$dir/$name/top.vodur_sch"
  write_top_request "$name"
}
gen_pattern_open_100k() { gen_pattern_shape pattern_open_100k '[' 100000; }
gen_pattern_open_200k() { gen_pattern_shape pattern_open_200k '[' 200000; }
gen_pattern_open_400k() { gen_pattern_shape pattern_open_400k '[' 400000; }
gen_pattern_open_100k_control() { gen_pattern_shape pattern_open_100k_control x 100000; }
gen_pattern_open_200k_control() { gen_pattern_shape pattern_open_200k_control x 200000; }
gen_pattern_open_400k_control() { gen_pattern_shape pattern_open_400k_control x 400000; }
gen_pattern_negated_100k() { gen_pattern_shape pattern_negated_100k '[!' 100000; }
gen_pattern_negated_200k() { gen_pattern_shape pattern_negated_200k '[!' 200000; }
gen_pattern_negated_100k_control() { gen_pattern_shape pattern_negated_100k_control 'x!' 100000; }
gen_pattern_negated_200k_control() { gen_pattern_shape pattern_negated_200k_control 'x!' 200000; }

# Each shape at its count, then twice it (the growth from the one before).
shape_case pattern_open_100k design-facts pattern_open_100k_control
shape_case pattern_open_200k design-facts pattern_open_200k_control pattern_open_100k
shape_case pattern_open_400k design-facts pattern_open_400k_control pattern_open_200k
shape_case pattern_negated_100k design-facts pattern_negated_100k_control
shape_case pattern_negated_200k design-facts pattern_negated_200k_control pattern_negated_100k
