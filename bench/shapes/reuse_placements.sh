# Shapes of a reused leaf whose placements differ from each other in ways
# that change what the leaf's subgraphs are: references that sort before a
# fixed part's in one placement and after it in the next, a unit of other
# pins in each placement, units and reference kinds that follow the bits
# of the placement's number; and "#" symbols that reach no answer. A
# placement costs what it adds and what differs in it, and what no answer
# shows of a definition is worked out once for it. Uses paths_library,
# paths_of_leaf and paths_instances of reuse_paths.sh.

# The leaf's library: paths_library's symbols and, for <kind>
# "units" a part "Bench:M" of <count> units, unit u with the one pin "u";
# "ncmany_units" the same but unit u with u hidden no-connect pins;
# "hidden" a one-pin part "Bench:H"; "wide" a part "Bench:W" of <count>
# pins; with <hidden> set, "Bench:H" as well. Every pin of these is at
# (0, 0).
place_library() {
  paths_library 0 | sed '$d'
  awk -v kind="$1" -v n="$2" -v hidden="${3:-}" 'BEGIN {
    pin = "(pin passive line (at 0 0 0) (length 1) (name \"~\") (number \"%d\"))"
    if (kind == "units" || kind == "vcc_units" || kind == "nc_units") {
      unit_pin = pin
      if (kind == "vcc_units") unit_pin = "(pin power_in line (at 0 0 0) (length 1) (name \"VCC\") (number \"%d\") hide)"
      if (kind == "nc_units") unit_pin = "(pin no_connect line (at 0 0 0) (length 1) (name \"~\") (number \"%d\") hide)"
      printf "(symbol \"Bench:M\" (property \"Reference\" \"U\")"
      for (u = 1; u <= n; ++u) printf "\n  (symbol \"M_%d_1\" " unit_pin ")", u, u
      printf ")\n"
    }
    if (kind == "ncmany_units") {
      printf "(symbol \"Bench:M\" (property \"Reference\" \"U\")"
      number = 0
      for (u = 1; u <= n; ++u) {
        printf "\n  (symbol \"M_%d_1\"", u
        for (j = 1; j <= u; ++j) printf " (pin no_connect line (at 0 0 0) (length 1) (name \"~\") (number \"%d\") hide)", ++number
        printf ")"
      }
      printf ")\n"
    }
    if (kind == "hidden" || hidden != "") {
      h_pin = pin
      if (hidden == "ncpins") h_pin = "(pin no_connect line (at 0 0 0) (length 1) (name \"~\") (number \"%d\") hide)"
      printf "(symbol \"Bench:H\" (property \"Reference\" \"#H\") (symbol \"H_1_1\" " h_pin "))\n", 1
    }
    if (hidden == "nc") {
      printf "(symbol \"Bench:N\" (property \"Reference\" \"N\") (symbol \"N_0_1\" (pin no_connect line (at 0 0 0) (length 1) (name \"~\") (number \"1\") hide)))\n"
    }
    if (hidden == "jumper") {
      printf "(symbol \"Bench:J\" (property \"Reference\" \"J\") (jumper_pin_groups (\"1\" \"2\")) (symbol \"J_0_1\" " pin " ", 1
      printf "(pin passive line (at 10 0 0) (length 1) (name \"~\") (number \"2\"))))\n"
    }
    if (kind == "wide") {
      printf "(symbol \"Bench:W\" (property \"Reference\" \"#U\") (symbol \"W_1_1\""
      for (j = 1; j <= n; ++j) printf "\n  " pin, j
      printf "))\n"
    }
    print ")"
  }'
}

# A placed symbol of <lib_id> at (<x>, 0), uuid <uuid>, reference <ref>,
# with the instance data <refs> (paths_instances; "none" without) of the
# paths in <paths>.
place_symbol() {
  printf '(symbol (lib_id "%s") (at %d 0 0) (unit 1) (uuid "%s") (property "Reference" "%s") (property "Value" "V")' \
    "$1" "$2" "$3" "$4"
  [ "$5" = none ] || paths_instances "$5" symbol "$6"
  printf ')\n'
}

# The leaf of <kind> (the paths of its placements in <paths>):
# "flip" (control "first"): resistor R1 at (0, 0) of reference A<n> and
# Z<n> in turn (A<n> on every path), beside resistor M1 at (100, 0)
# without instance data;
# "units" ("units_one"): U1, a Bench:M of <count> units, in unit
# (n - 1) mod <count> + 1 (in unit 1 on every path);
# "bits" ("bits_one"): <count> (ten unless set) two-unit resistors U1,
# U2 ..., 20 apart, U<k> in unit 2 where bit k - 1 of n - 1 is set, else
# in unit 1 (in unit 1);
# "refbits" ("refbits_one"): as many resistors, 20 apart, the k-th of
# reference #R<k> or R<k> by that bit (R<k> on every path);
# each beside <many> (20,000 unless set) of <body>: local labels "NETA" at
# (0, 100), on no pin (the default, "labels"), hierarchical labels "H"
# there ("hier"), power symbols of net NETA there ("power"), one-pin
# symbols #H<i> there ("hidden"), or local labels, power symbols or #H<i>
# at (0, 0), on the first pin ("labels_on_pin", "power_on_pin",
# "hidden_on_pin"), with a bus of its own far off ("hidden_bus"), with a
# jumper J1 whose first pin is on the first pin ("hidden_jumper"), the same
# of a reference R<n> in the n-th placement ("hidden_vjumper"), with a part
# N1 after them whose one pin is a hidden no-connect pin ("hidden_nc"; at
# (0, 0), the varying part's place, "hidden_ncx", and with a bus of its
# own, "hidden_ncx_bus"; and beside 200 such parts NG<k> at x = 0.5 mm +
# 100 nm k, whose pins all meet, "hidden_ncgrid"; at x = 100 nm k,
# "hidden_ncgridx"), or
# with that pin for the #H<i> symbols' own ("hidden_ncpins"). And
# "hidden_<variant>": <count> one-pin symbols #H<j> at (0, 0), without
# instance data ("none"), with one for a path that is not there ("stray")
# or for the first placement's path ("path"); "wide" ("wide_each"): #U, a
# Bench:W of <count> pins, without instance data (with #U<n> per path).
place_leaf() {
  kind=$1 count=$2 paths=$3 body=${4:-labels} many=${5:-20000}
  hidden_body=""
  case $body in
    hidden_jumper | hidden_vjumper) hidden_body=jumper ;;
    hidden_nc | hidden_ncpins) hidden_body=${body#hidden_} ;;
    hidden_ncx | hidden_ncx_bus | hidden_ncgrid | hidden_ncgridx) hidden_body=nc ;;
    hidden*) hidden_body=1 ;;
  esac
  case $kind in
    units*) place_library units "$count" "$hidden_body" ;;
    vcc_units*) place_library vcc_units "$count" "$hidden_body" ;;
    nc_units*) place_library nc_units "$count" "$hidden_body" ;;
    ncmany_units*) place_library ncmany_units "$count" "$hidden_body" ;;
    hidden*) place_library hidden 0 ;;
    wide*) place_library wide "$count" ;;
    *) place_library - 0 "$hidden_body" ;;
  esac
  case $kind in
    flip | first)
      place_symbol Device:R 0 r1 R1 "$kind" "$paths"
      place_symbol Device:R 100 m1 M1 none
      ;;
    units | vcc_units | nc_units | ncmany_units) place_symbol Bench:M 0 u1 U1 "unit_mod:$count" "$paths" ;;
    units_one | vcc_units_one | nc_units_one | ncmany_units_one) place_symbol Bench:M 0 u1 U1 unit_one:1 "$paths" ;;
    bits | bits_one | refbits | refbits_one)
      bits=$count
      [ "$bits" -gt 0 ] || bits=10
      k=1
      while [ $k -le "$bits" ]; do
        case $kind in
          bits) place_symbol Bench:R2 $((20 * k)) u$k U$k "unit_bit:$k" "$paths" ;;
          bits_one) place_symbol Bench:R2 $((20 * k)) u$k U$k "unit_one:$k" "$paths" ;;
          refbits) place_symbol Device:R $((20 * k)) r$k R$k "ref_bit:$k" "$paths" ;;
          refbits_one) place_symbol Device:R $((20 * k)) r$k R$k "ref_one:$k" "$paths" ;;
        esac
        k=$((k + 1))
      done
      ;;
    hidden*)
      awk -v n="$count" -v variant="${kind#hidden_}" -v first="$(head -n 1 "$paths")" 'BEGIN {
        for (j = 1; j <= n; ++j) {
          printf "(symbol (lib_id \"Bench:H\") (at 0 0 0) (unit 1) (uuid \"h%d\") (property \"Reference\" \"#H%d\") (property \"Value\" \"H\")", j, j
          path = (variant == "stray" ? "/nowhere" : variant == "path" ? first : "")
          if (path != "") printf " (instances (project \"bench\" (path \"/S0%s\" (reference \"#H%d\") (unit 1))))", path, j
          printf ")\n"
        }
      }'
      ;;
    wide) place_symbol Bench:W 0 w1 '#U' none ;;
    wide_each) place_symbol Bench:W 0 w1 '#U' each_u "$paths" ;;
  esac
  [ "$body" = hidden_vjumper ] && place_symbol Bench:J 0 j1 J1 each "$paths"
  case $kind in
    hidden* | wide*) ;;
    *)
      awk -v body="$body" -v n="$many" 'BEGIN {
        at = body ~ /_on_pin$/ ? "(at 0 0 0)" : "(at 0 100 0)"
        for (i = 0; i < n; ++i) {
          if (body ~ /^power/) {
            printf "(symbol (lib_id \"power:P\") %s (unit 1) (uuid \"p%d\") (property \"Reference\" \"#PWR%d\") (property \"Value\" \"NETA\"))\n", at, i, i
          } else if (body ~ /^hidden/) {
            printf "(symbol (lib_id \"Bench:H\") %s (unit 1) (uuid \"h%d\") (property \"Reference\" \"#H%d\") (property \"Value\" \"H\"))\n", at, i, i
          } else if (body == "hier") {
            printf "(hierarchical_label \"H\" (shape input) %s (uuid \"l%d\"))\n", at, i
          } else {
            printf "(label \"NETA\" %s (uuid \"l%d\"))\n", at, i
          }
        }
        if (body ~ /_ncgridx?$/) {
          for (k = 0; k < 200; ++k) printf "(symbol (lib_id \"Bench:N\") (at %.4f 0 0) (unit 1) (uuid \"g%d\") (property \"Reference\" \"NG%d\") (property \"Value\" \"N\"))\n", (body ~ /x$/ ? 0 : 0.5) + 0.0001 * k, k, k
        }
        if (body ~ /_bus$/) printf "(bus (pts (xy 500 500) (xy 600 500)) (uuid \"b1\"))\n"
        if (body ~ /_ncx?(_bus)?$/) printf "(symbol (lib_id \"Bench:N\") %s (unit 1) (uuid \"n1\") (property \"Reference\" \"N1\") (property \"Value\" \"N\"))\n", body ~ /_ncx/ ? "(at 0 0 0)" : "(at 300 300 0)"
        if (body ~ /_jumper$/) printf "(symbol (lib_id \"Bench:J\") (at 0 0 0) (unit 1) (uuid \"j1\") (property \"Reference\" \"J1\") (property \"Value\" \"J\"))\n"
      }'
      ;;
  esac
}

# The bundle <name>: <levels> (write_reuse_levels; with <twin> set, two
# leaf files of one body each placed <levels> times) above the leaf of
# <kind>, <count>, <body> and <many> (place_leaf); "hidden_legacy" is
# "hidden_none" with a legacy record in the root for each #H<j> on the
# first placement's path. With <version> a1, an a1 request.
gen_place_shape() {
  name=$1 levels=$2 kind=$3 count=${4:-0} version=${5:-a0} twin=${6:-} body=${7:-labels} many=${8:-20000}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  paths=$dir/$name.paths
  paths_of_leaf "$levels" "$twin" >"$paths"
  if [ -n "$twin" ]; then write_twin_root "$name" "$levels"; else write_reuse_levels "$name" "$levels"; fi
  leaf_kind=$kind
  if [ "$kind" = hidden_legacy ]; then
    leaf_kind=hidden_none
    sed -i '$d' "$dir/$name/a_top.vodur_sch"
    awk -v n="$count" -v first="$(head -n 1 "$paths")" 'BEGIN {
      printf "(symbol_instances"
      for (j = 1; j <= n; ++j) printf "\n  (path \"%s/h%d\" (reference \"#H%d\") (unit 1))", first, j, j
      printf ")\n)\n"
    }' >>"$dir/$name/a_top.vodur_sch"
  fi
  { schematic_head L; place_leaf "$leaf_kind" "$count" "$paths" "$body" "$many"; printf ')\n'; } >"$dir/$name/l.vodur_sch"
  [ -n "$twin" ] && cp "$dir/$name/l.vodur_sch" "$dir/$name/k.vodur_sch"
  rm -f "$paths"
  write_design_request "$name" a_top.vodur_sch
  [ "$version" = a1 ] && request_variant "$name" "$name" 268435456 a1
  return 0
}

# <name> <levels> <kind> [<count> <version> <twin> <body> <many>] as a
# generator gen_<name>.
place_row() { eval "gen_$1() { gen_place_shape $1 \"$2\" $3 ${4:-0} ${5:-a0} \"${6:-}\" ${7:-labels} ${8:-20000}; }"; }

# The name order that flips, <S> placements, through two and three levels,
# as two leaf files of 500 placements each, and as an a1 request; each
# against A<n> on every path. These and the units' shapes are refused by
# the graph's link count; a build that holds 2 MB per placement reaches it
# at 1,000 only above the default address space cap (BENCH_AS_LIMIT_MIB=4096).
for s in 250 500 1000; do
  place_row place_flip_$s $s flip
  place_row place_first_$s $s first
done
for levels in 10x100 5x10x20; do
  place_row place_flip_$levels "$(echo $levels | tr x ' ')" flip
  place_row place_first_$levels "$(echo $levels | tr x ' ')" first
done
place_row place_flip_twin_500 500 flip 0 a0 twin
place_row place_first_twin_500 500 first 0 a0 twin
place_row place_flip_1000_a1 1000 flip 0 a1
place_row place_first_1000_a1 1000 first 0 a1
# A unit of its own pin in each of <S> placements, <S> units; units of
# three in turn over 1,000 placements; each against unit 1 everywhere.
for s in 250 500 1000; do
  place_row place_units_$s $s units $s
  place_row place_units_one_$s $s units_one $s
done
place_row place_units3_1000 1000 units 3
place_row place_units3_one_1000 1000 units_one 3
place_row place_units_1000_a1 1000 units 1000 a1
place_row place_units_one_1000_a1 1000 units_one 1000 a1
# Units, and reference kinds, by the bits of the placement's number.
for s in 256 512 1024; do
  place_row place_bits_$s $s bits
  place_row place_bits_one_$s $s bits_one
  place_row place_refbits_$s $s refbits
  place_row place_refbits_one_$s $s refbits_one
done
place_row place_bits_1024_a1 1024 bits 0 a1
place_row place_bits_one_1024_a1 1024 bits_one 0 a1
# The name order, the units and the reference kinds beside each other
# body, at 500 and 1,000 placements (1,024 of the reference kinds).
place_bodies="hier power labels_on_pin power_on_pin"
for body in $place_bodies; do
  for s in 500 1000; do
    place_row place_flip_${body}_$s $s flip 0 a0 "" $body
    place_row place_first_${body}_$s $s first 0 a0 "" $body
    place_row place_units_${body}_$s $s units $s a0 "" $body
    place_row place_units_one_${body}_$s $s units_one $s a0 "" $body
  done
  for s in 512 1024; do
    place_row place_refbits_${body}_$s $s refbits 0 a0 "" $body
    place_row place_refbits_one_${body}_$s $s refbits_one 0 a0 "" $body
  done
done
# <P> symbols #H<j> placed <P> times, and with instance data that no
# placement asks or only the first; #U of 4,000 pins placed <S> times,
# without and with a reference per path; a1 requests of the largest. The
# control is the leaf placed once.
hidden_sizes() { case $1 in none | stray) echo 1000 2000 4000 ;; *) echo 1000 2000 ;; esac; }
for variant in none stray legacy path; do
  for p in $(hidden_sizes $variant); do
    place_row place_hidden_${variant}_$p $p hidden_$variant $p
    place_row place_hidden_${variant}_${p}_once 1 hidden_$variant $p
  done
done
place_row place_hidden_none_40x100 "40 100" hidden_none 4000
place_row place_hidden_none_4000_a1 4000 hidden_none 4000 a1
place_row place_wide_1 1 wide 4000
for s in 1000 2000 4000; do
  place_row place_wide_$s $s wide 4000
  place_row place_wide_each_$s $s wide_each 4000
done
place_row place_wide_4000_a1 4000 wide 4000 a1

# The rows <prefix>_<size> of each <size>, as doublings from the first,
# each against <control> with "@" read as its size. Names of their own:
# shape_case sets the shell's.
place_doublings() {
  place_prefix=$1 place_control=$2 place_half=-
  shift 2
  for place_size in "$@"; do
    shape_case ${place_prefix}_$place_size design-facts "$(echo "$place_control" | sed "s/@/$place_size/")" $place_half
    place_half=${place_prefix}_$place_size
  done
}

place_doublings place_flip place_first_@ 250 500 1000
shape_case place_flip_10x100 design-facts place_first_10x100
shape_case place_flip_5x10x20 design-facts place_first_5x10x20
shape_case place_flip_twin_500 design-facts place_first_twin_500
shape_case place_flip_1000_a1 design-facts-a1 place_first_1000_a1
place_doublings place_units place_units_one_@ 250 500 1000
shape_case place_units3_1000 design-facts place_units3_one_1000
shape_case place_units_1000_a1 design-facts-a1 place_units_one_1000_a1
place_doublings place_bits place_bits_one_@ 256 512 1024
place_doublings place_refbits place_refbits_one_@ 256 512 1024
shape_case place_bits_1024_a1 design-facts-a1 place_bits_one_1024_a1
for body in $place_bodies; do
  place_doublings place_flip_$body place_first_${body}_@ 500 1000
  place_doublings place_units_$body place_units_one_${body}_@ 500 1000
  place_doublings place_refbits_$body place_refbits_one_${body}_@ 512 1024
done
for variant in none stray legacy path; do
  place_doublings place_hidden_$variant place_hidden_${variant}_@_once $(hidden_sizes $variant)
done
shape_case place_hidden_none_40x100 design-facts place_hidden_none_4000_once
shape_case place_hidden_none_4000_a1 design-facts-a1
place_doublings place_wide place_wide_1 1000 2000 4000
place_doublings place_wide_each place_wide_1 1000 2000 4000
shape_case place_wide_4000_a1 design-facts-a1
