# Shapes of a reused leaf whose symbols carry instance data for every sheet
# path: a reference and unit per path, legacy records, records that match
# no path, and one symbol of a very long uuid. What a placement looks up of
# its symbols' instances costs the keys it asks, not the records the
# bundle holds, so each placement costs what its own pins add, and a
# request that a count or budget refuses costs about the time of its bytes.

# The leaf's library: the resistor and power symbol of family_library, a
# resistor of two units whose pins "1" (unit 1) and "2" (unit 2) are both
# at (0, 0), and with <pins> more than 0 a part "Bench:U" of that many
# pins 10 apart, no power symbol.
paths_library() {
  printf '%s\n' "$family_library" | sed '$s/)$//'
  printf '(symbol "Bench:R2" (property "Reference" "R")
  (symbol "R2_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))
  (symbol "R2_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))))\n'
  awk -v n="$1" 'BEGIN {
    if (n == 0) { print ")"; exit }
    printf "(symbol \"Bench:U\" (property \"Reference\" \"U\") (symbol \"U_1_1\""
    for (j = 1; j <= n; ++j) printf "\n  (pin passive line (at 0 %d 0) (length 1) (name \"P%d\") (number \"%d\"))", 10 * j, j, j
    printf "))\n)\n"
  }'
}

# The uuid paths ("/s0_00000/s1_00003") of the leaf's placements in the
# order the root writes them, from <levels> as write_reuse_levels takes
# them; with <twin> set, of the 2 x <levels> placements of l and k.
paths_of_leaf() {
  awk -v levels="$1" -v twin="$2" 'BEGIN {
    if (twin != "") {
      for (f = 0; f < 2; ++f) for (i = 0; i < levels; ++i) printf "/%s%05d\n", (f ? "k" : "l"), i
      exit
    }
    depth = split(levels, count, " ")
    total = 1
    for (d = 1; d <= depth; ++d) total *= count[d]
    for (n = 0; n < total; ++n) {
      path = ""; rest = n
      for (d = depth; d >= 1; --d) { path = sprintf("/s%d_%05d", d - 1, rest % count[d]) path; rest = int(rest / count[d]) }
      print path
    }
  }'
}

# The instance data of the paths in the file <paths>, one line each, as
# <refs> says of the n-th (from 1): "each" reference R<n>; "one" R1;
# "cycle2", "cycle3" R1 R2 ... in turn; "units" R<n> and units 1 and 2 in
# turn; "same_u" #U1; "flip" A<n> for odd n and Z<n> for even, "first"
# A<n>; "each_u" #U<n>; "unit_mod:<m>" U1 in unit (n - 1) mod <m> + 1;
# "unit_bit:<k>" U<k> in unit 1 plus bit <k> - 1 of n - 1, "unit_one:<k>"
# U<k> in unit 1; "ref_bit:<k>" #R<k> where that bit is set and R<k>
# where not, "ref_one:<k>" R<k>. <where> "symbol": one (instances) form
# of every record; "legacy": a symbol_instances section of records keyed
# by each path and the resistor's uuid r1.
paths_instances() {
  awk -v refs="$1" -v where="$2" '
    {
      n = NR; unit = 1
      split(refs, arg, ":"); k = arg[2]
      bit = int((n - 1) / 2 ^ (k - 1)) % 2
      if (refs == "each") ref = "R" n
      else if (refs == "flip") ref = ((n - 1) % 2 ? "Z" : "A") n
      else if (refs == "first") ref = "A" n
      else if (refs == "each_u") ref = "#U" n
      else if (arg[1] == "unit_mod") { ref = "U1"; unit = (n - 1) % k + 1 }
      else if (arg[1] == "unit_bit") { ref = "U" k; unit = bit + 1 }
      else if (arg[1] == "unit_one") ref = "U" k
      else if (arg[1] == "ref_bit") ref = (bit ? "#R" : "R") k
      else if (arg[1] == "ref_one") ref = "R" k
      else if (refs == "one") ref = "R1"
      else if (refs == "cycle2") ref = "R" ((n - 1) % 2 + 1)
      else if (refs == "cycle3") ref = "R" ((n - 1) % 3 + 1)
      else if (refs == "units") { ref = "R" n; unit = (n - 1) % 2 + 1 }
      else if (refs == "same_u") ref = "#U1"
      else if (refs == "half") { if (n % 2 == 0) next; ref = "R" n }
      if (where == "legacy") printf "\n  (path \"%s/r1\" (reference \"%s\") (unit %d))", $0, ref, unit
      else printf "\n  (path \"/S0%s\" (reference \"%s\") (unit %d))", $0, ref, unit
    }
    BEGIN { printf (where == "legacy" ? "(symbol_instances" : " (instances (project \"bench\"") }
    END { printf (where == "legacy" ? ")\n" : "))") }' "$3"
}

# The bundle <name>: <levels> (or, with <twin>, two leaf files of one body
# each placed <levels> times) above a leaf of a resistor R1 whose pin 1 is
# at (0, 0) and <count> of <body> on that pin: "labels" local labels
# "NETA", "junctions" junctions along a wire from the pin, one unit apart,
# "junctions_one" all at the wire's far end, "hier" and
# "power" the hierarchical labels "H" and power symbols of family_body,
# "family_<form>" any other form of family_body.
# <refs> the resistor's instance data (paths_instances; "none" without,
# "units" with the two-unit resistor, "units_none" that resistor without;
# "legacy" records in the root instead; "ghost" one legacy record in the
# root for a path that is not there). With <pins> set the leaf also holds
# #U1, a Bench:U of <pins> pins of uuids "p<j>", its uuid <bytes> bytes,
# with instance data <u_refs> ("none" or "same_u").
gen_paths_shape() {
  name=$1 levels=$2 body=$3 count=$4 refs=$5 twin=${6:-} pins=${7:-0} bytes=${8:-0} u_refs=${9:-none}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  paths=$dir/$name.paths
  paths_of_leaf "$levels" "$twin" >"$paths"
  if [ -n "$twin" ]; then
    write_twin_root "$name" "$levels"
  else
    write_reuse_levels "$name" "$levels"
  fi
  if [ "$refs" = legacy ] || [ "$refs" = ghost ]; then
    sed -i '$d' "$dir/$name/a_top.vodur_sch"
    {
      if [ "$refs" = legacy ]; then paths_instances each legacy "$paths"; else echo /nowhere | paths_instances one legacy -; fi
      printf ')\n'
    } >>"$dir/$name/a_top.vodur_sch"
  fi
  lib_id=Device:R
  case $refs in units*) lib_id=Bench:R2 ;; esac
  {
    schematic_head L
    paths_library "$pins"
    printf '(symbol (lib_id "%s") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k")' "$lib_id"
    case $refs in none | units_none | legacy | ghost) ;; *) paths_instances "$refs" symbol "$paths" ;; esac
    printf ')\n'
    case $body in
      labels) awk -v n="$count" 'BEGIN { for (i = 0; i < n; ++i) printf "(label \"NETA\" (at 0 0 0) (uuid \"l%d\"))\n", i }' ;;
      junctions | junctions_one)
        printf '(wire (pts (xy 0 0) (xy 0 -%d)) (uuid "w1"))\n' "$count"
        awk -v n="$count" -v one="${body#junctions}" 'BEGIN {
          for (i = 1; i <= n; ++i) printf "(junction (at 0 -%d) (uuid \"j%d\"))\n", one ? n : i, i
        }'
        ;;
      hier) family_body hier_same "$count" ;;
      power) family_body power_same "$count" ;;
      family_*) family_body "${body#family_}" "$count" ;;
    esac
    if [ "$pins" -gt 0 ]; then
      # The shell writes the uuid: it is longer than an awk string may be.
      printf '(symbol (lib_id "Bench:U") (at 100 0 0) (unit 1) (uuid "'
      repeat "$bytes" u
      printf '") (property "Reference" "#U1") (property "Value" "U")'
      awk -v n="$pins" 'BEGIN { for (j = 1; j <= n; ++j) printf "\n  (pin \"%d\" (uuid \"p%d\"))", j, j }'
      [ "$u_refs" = none ] || paths_instances "$u_refs" symbol "$paths"
      printf ')\n'
    fi
    printf ')\n'
  } >"$dir/$name/l.vodur_sch"
  [ -n "$twin" ] && cp "$dir/$name/l.vodur_sch" "$dir/$name/k.vodur_sch"
  rm -f "$paths"
  write_design_request "$name" a_top.vodur_sch
}

# <name> <levels> <body> <count> <refs> [<twin> <pins> <bytes> <u_refs>]
# as a generator gen_<name>.
paths_row() { eval "gen_$1() { gen_paths_shape $1 \"$2\" $3 $4 $5 \"${6:-}\" ${7:-0} ${8:-0} ${9:-none}; }"; }

# 20,000 labels "NETA" on the pin, R1 a reference R<n> for each of <S>
# placements; the controls the same leaf without instance data and with
# reference R1 for every path. Then, at 1,000 placements: references R1 R2
# in turn, and R1 R2 R3; the two-unit resistor in units 1 and 2 in turn
# (its control without instance data); the references as legacy records
# in the root; through two and three levels; two leaf files of one body
# placed 500 times each; 20,000 junctions on a wire from the pin, apart
# (refused by the design's coordinate count) or at one point; and at
# 500, 20,000 hierarchical labels and 20,000 power symbols on the pin.
for s in 250 500 1000 2000; do
  paths_row paths_each_$s $s labels 20000 each
  paths_row paths_none_$s $s labels 20000 none
  paths_row paths_one_$s $s labels 20000 one
done
paths_row paths_cycle2_1000 1000 labels 20000 cycle2
paths_row paths_cycle3_1000 1000 labels 20000 cycle3
paths_row paths_units_1000 1000 labels 20000 units
paths_row paths_units_none_1000 1000 labels 20000 units_none
paths_row paths_legacy_1000 1000 labels 20000 legacy
for levels in 10x100 5x10x10; do
  paths_row paths_each_$levels "$(echo $levels | tr x ' ')" labels 20000 each
  paths_row paths_none_$levels "$(echo $levels | tr x ' ')" labels 20000 none
done
paths_row paths_each_twin_500 500 labels 20000 each twin
paths_row paths_none_twin_500 500 labels 20000 none twin
paths_row paths_junctions_1000 1000 junctions 20000 each
paths_row paths_junctions_none_1000 1000 junctions 20000 none
paths_row paths_junctions_one_1000 1000 junctions_one 20000 each
paths_row paths_junctions_one_none_1000 1000 junctions_one 20000 none
for body in hier power; do
  paths_row paths_${body}_500 500 $body 20000 each
  paths_row paths_${body}_none_500 500 $body 20000 none
done

# R1 a reference R<n> for the odd placements only. Then, at 1,000
# placements, 20,000 of the other things a leaf holds many of, on the pin
# or spread: global labels, no-connects, bus entries on a bus, wires, local
# labels, power symbols and hierarchical labels of names of their own, and
# resistors without instance data; each against its leaf without any.
paths_row paths_half_1000 1000 labels 20000 half
for form in global_same no_connects_same no_connects_spread bus_entries wires_spread local_spread \
  power_distinct hier_distinct resistors_same; do
  paths_row paths_${form}_1000 1000 family_$form 20000 each
  paths_row paths_${form}_none_1000 1000 family_$form 20000 none
done

# 20,000 power symbols on the pin, R1 reference R1 for every one of <S>
# paths; and no instance data on the leaf but one legacy record in the
# root for a path that is not there, which every symbol of every placement
# asks for all the same. The control is the leaf without instance data.
for s in 250 500 1000; do
  paths_row paths_power_one_$s $s power 20000 one
  paths_row paths_power_ghost_$s $s power 20000 ghost
done

# Beside R1, #U1 of 200 pins and a 1,000,000-byte uuid, placed <S> times;
# of 4 pins and a 16 MiB uuid placed 200 times; and of 2,000 pins and a
# 100,000-byte uuid with an instance for every one of 50 paths, all of
# reference #U1 (its control without them). The others' control is the
# leaf placed once.
for s in 1 25 50 100 200; do paths_row paths_uuid_$s $s none 0 none "" 200 1000000; done
for s in 1 200; do paths_row paths_uuid16m_$s $s none 0 none "" 4 16777216; done
paths_row paths_uuid_wide_50 50 none 0 none "" 2000 100000 same_u
paths_row paths_uuid_wide_none_50 50 none 0 none "" 2000 100000

shape_case paths_each_250 design-facts paths_none_250
shape_case paths_each_500 design-facts paths_none_500 paths_each_250
shape_case paths_each_1000 design-facts paths_none_1000 paths_each_500
shape_case paths_each_2000 design-facts paths_none_2000 paths_each_1000
shape_case paths_one_250 design-facts paths_none_250
shape_case paths_one_500 design-facts paths_none_500 paths_one_250
shape_case paths_one_1000 design-facts paths_none_1000 paths_one_500
shape_case paths_one_2000 design-facts paths_none_2000 paths_one_1000
for variant in cycle2 cycle3 legacy; do shape_case paths_${variant}_1000 design-facts paths_none_1000; done
shape_case paths_units_1000 design-facts paths_units_none_1000
shape_case paths_half_1000 design-facts paths_none_1000
for form in global_same no_connects_same no_connects_spread bus_entries wires_spread local_spread \
  power_distinct hier_distinct resistors_same; do
  shape_case paths_${form}_1000 design-facts paths_${form}_none_1000
done
shape_case paths_each_10x100 design-facts paths_none_10x100
shape_case paths_each_5x10x10 design-facts paths_none_5x10x10
shape_case paths_each_twin_500 design-facts paths_none_twin_500
shape_case paths_junctions_1000 design-facts paths_junctions_none_1000
shape_case paths_junctions_one_1000 design-facts paths_junctions_one_none_1000
shape_case paths_hier_500 design-facts paths_hier_none_500
shape_case paths_power_500 design-facts paths_power_none_500
shape_case paths_power_one_250 design-facts
shape_case paths_power_one_500 design-facts paths_power_none_500 paths_power_one_250
shape_case paths_power_one_1000 design-facts - paths_power_one_500
shape_case paths_power_ghost_250 design-facts
shape_case paths_power_ghost_500 design-facts paths_power_none_500 paths_power_ghost_250
shape_case paths_power_ghost_1000 design-facts - paths_power_ghost_500
shape_case paths_uuid_25 design-facts paths_uuid_1
shape_case paths_uuid_50 design-facts - paths_uuid_25
shape_case paths_uuid_100 design-facts - paths_uuid_50
shape_case paths_uuid_200 design-facts - paths_uuid_100
shape_case paths_uuid16m_200 design-facts paths_uuid16m_1
shape_case paths_uuid_wide_50 design-facts paths_uuid_wide_none_50
