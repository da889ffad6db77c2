# Shapes of a reused leaf of many one-pin symbols at one point (power
# symbols of one net, or "#H" symbols, which are neither power symbols nor
# components) beside a part whose unit or reference kind differs from one
# placement to the next. What the symbols at that point derive is the
# definition's, so a placement costs what differs in it, not the symbols
# again. And "#H" symbols by the hundred thousand at one point, in one
# leaf and in eight. Uses place_row, place_leaf and place_doublings of
# reuse_placements.sh.

# The row vary_<part>_<rest>: <levels> above the leaf of <kind> and
# <count> beside <many> (20,000 unless set) of <body> (place_leaf), with
# <version> a1 an a1 request; and its control vary_<part>_one_<rest>, the
# same of <kind>_one.
vary_row() {
  place_row vary_$1_$2 "$3" $4 $5 ${8:-a0} "" $6 ${7:-20000}
  place_row vary_$1_one_$2 "$3" ${4}_one $5 ${8:-a0} "" $6 ${7:-20000}
}

# U1 of two units in turn beside 20,000 power symbols, <S> placements, and
# beside 20,000 #H symbols; the units of three two-unit resistors and the
# reference kinds of two resistors by the bits of the placement's number,
# beside #H symbols. Each against the same part in unit 1, or of reference
# R<k>, on every path.
for s in 500 1000 2000 4000; do vary_row units2 power_$s $s units 2 power; done
for s in 500 1000; do vary_row units2 hidden_$s $s units 2 hidden; done
for s in 512 1024; do
  vary_row bits3 hidden_$s $s bits 3 hidden
  vary_row refbits2 hidden_$s $s refbits 2 hidden
done

# U1 of <S> units, one a placement, beside 20,000 #H symbols; at 1,000
# placements beside 10,000 and 20,000 of them, with them on U1's pin,
# through two levels and as an a1 request; the units and the reference
# kinds of ten parts by the bits. Each against unit 1 (R<k>) everywhere.
for s in 500 1000; do
  vary_row units hidden_$s $s units $s hidden
  vary_row units hidden_on_pin_$s $s units $s hidden_on_pin
done
for m in 10000 20000; do vary_row units hidden_syms_$m 1000 units 1000 hidden $m; done
# The same of units whose one pin is a hidden power input, VCC: a power pin
# that varies, apart from the symbols and on them.
for s in 500 1000; do vary_row vcc_units hidden_$s $s vcc_units $s hidden; done
vary_row vcc_units hidden_on_pin_1000 1000 vcc_units 1000 hidden_on_pin
# And of units whose one pin is a hidden no-connect pin, which stands
# apart from every other.
for s in 500 1000; do vary_row nc_units hidden_$s $s nc_units $s hidden; done
# The same before a part's hidden no-connect pin, and before 200 #H
# symbols whose pin is one (each its own subgraph in every placement):
# each placement moves those along by its own.
for s in 500 1000; do
  vary_row nc_units hidden_nc_$s $s nc_units $s hidden_nc
  vary_row nc_units hidden_ncpins_$s $s nc_units $s hidden_ncpins 200
done
# And of 50 units, unit u of u hidden no-connect pins, before the part's:
# fifty counts that move it, each pin still apart from every other; and
# with the part at U1's place, whose pins stand where U1's do, beside a
# bus too, or 200 #H symbols of such a pin there; and at 100 and 200
# placements beside 200 parts of such a pin, 100 nm apart, which meet,
# 0.5 mm off and at U1's place.
for s in 100 200; do
  vary_row ncmany_units hidden_ncgrid_$s $s ncmany_units 50 hidden_ncgrid
  vary_row ncmany_units hidden_ncgridx_$s $s ncmany_units 50 hidden_ncgridx
done
for s in 500 1000; do
  vary_row ncmany_units hidden_nc_$s $s ncmany_units 50 hidden_nc
  vary_row ncmany_units hidden_ncx_$s $s ncmany_units 50 hidden_ncx
  vary_row ncmany_units hidden_ncx_bus_$s $s ncmany_units 50 hidden_ncx_bus
  vary_row ncmany_units hidden_ncpins_$s $s ncmany_units 50 hidden_ncpins 200
done
vary_row units hidden_10x100 "10 100" units 1000 hidden
vary_row units hidden_1000_a1 1000 units 1000 hidden 20000 a1
# With the symbols on U1's pin: through two levels, as an a1 request and
# as two leaf files of 500 placements.
vary_row units hidden_on_pin_10x100 "10 100" units 1000 hidden_on_pin
vary_row units hidden_on_pin_1000_a1 1000 units 1000 hidden_on_pin 20000 a1
place_row vary_units_hidden_on_pin_twin_500 500 units 1000 a0 twin hidden_on_pin
place_row vary_units_one_hidden_on_pin_twin_500 500 units_one 1000 a0 twin hidden_on_pin
# Beside a bus of its own, which no pin or label touches.
vary_row units hidden_bus_500 500 units 500 hidden_bus
# Beside a jumper, whose first pin is on U1's, the same of a reference per
# placement.
for s in 500 1000; do
  vary_row units hidden_jumper_$s $s units $s hidden_jumper
  vary_row units hidden_vjumper_$s $s units $s hidden_vjumper
done
# The same through three levels, and as two leaf files of 500 placements.
vary_row units hidden_5x10x20 "5 10 20" units 1000 hidden
place_row vary_units_hidden_twin_500 500 units 1000 a0 twin hidden
place_row vary_units_one_hidden_twin_500 500 units_one 1000 a0 twin hidden
for s in 512 1024; do
  vary_row bits hidden_$s $s bits 0 hidden
  vary_row refbits hidden_$s $s refbits 0 hidden
done

# The same beside 20,000 power symbols, past the sizes of
# reuse_placements.sh's rows (their halves): U1 of 2,000 units over 2,000
# placements with the symbols on its pin, and the reference kinds by the
# bits over 2,048 and 4,096 placements.
vary_row units power_on_pin_2000 2000 units 2000 power_on_pin
for s in 2048 4096; do vary_row refbits power_$s $s refbits 0 power; done

# #U of 32,000 pins at one point, a reference #U<n> for each of <S>
# placements, against the same without instance data.
for s in 2000 4000 8000; do
  place_row vary_wide_each_$s $s wide_each 32000
  place_row vary_wide_$s $s wide 32000
done

# <P> #H symbols at one point in a leaf placed once.
for p in 100000 200000; do place_row vary_hidden_$p 1 hidden_none $p; done

# Eight leaf files, each placed once, of <P> #H symbols at one point
# (gen_unwired_shape of labels.sh).
hidden_form='(symbol (lib_id "Bench:H") (at 0 0 0) (unit 1) (uuid "h%d") (property "Reference" "#H%d") (property "Value" "H"))%.0s%.0s'
gen_vary_spread() { gen_unwired_shape "$1" 8 $((8 * $2)) "$hidden_form" "$(place_library hidden 0)"; }
for p in 100000 200000; do eval "gen_vary_hidden_8x_$p() { gen_vary_spread vary_hidden_8x_$p $p; }"; done
# The same of the shortest such texts, at (0, 100): about 75 bytes a
# symbol, so that what a symbol keeps is measured against its own bytes.
short_hidden_form='(symbol (lib_id "Bench:H") (at 0 100 0) (property "Reference" "#H%d"))%.0s%.0s%.0s'
gen_vary_short() { gen_unwired_shape "$1" "$2" $(($2 * $3)) "$short_hidden_form" "$(place_library hidden 0)"; }
for p in 100000 200000; do
  eval "gen_vary_short_$p() { gen_vary_short vary_short_$p 1 $p; }"
  eval "gen_vary_short_8x_$p() { gen_vary_short vary_short_8x_$p 8 $p; }"
done

place_doublings vary_units2_power vary_units2_one_power_@ 500 1000 2000 4000
place_doublings vary_units2_hidden vary_units2_one_hidden_@ 500 1000
place_doublings vary_bits3_hidden vary_bits3_one_hidden_@ 512 1024
place_doublings vary_refbits2_hidden vary_refbits2_one_hidden_@ 512 1024
place_doublings vary_units_hidden vary_units_one_hidden_@ 500 1000
place_doublings vary_units_hidden_syms vary_units_one_hidden_syms_@ 10000 20000
place_doublings vary_units_hidden_on_pin vary_units_one_hidden_on_pin_@ 500 1000
place_doublings vary_vcc_units_hidden vary_vcc_units_one_hidden_@ 500 1000
shape_case vary_vcc_units_hidden_on_pin_1000 design-facts vary_vcc_units_one_hidden_on_pin_1000
place_doublings vary_nc_units_hidden vary_nc_units_one_hidden_@ 500 1000
place_doublings vary_nc_units_hidden_nc vary_nc_units_one_hidden_nc_@ 500 1000
place_doublings vary_nc_units_hidden_ncpins vary_nc_units_one_hidden_ncpins_@ 500 1000
place_doublings vary_ncmany_units_hidden_nc vary_ncmany_units_one_hidden_nc_@ 500 1000
place_doublings vary_ncmany_units_hidden_ncx vary_ncmany_units_one_hidden_ncx_@ 500 1000
place_doublings vary_ncmany_units_hidden_ncx_bus vary_ncmany_units_one_hidden_ncx_bus_@ 500 1000
place_doublings vary_ncmany_units_hidden_ncgrid vary_ncmany_units_one_hidden_ncgrid_@ 100 200
place_doublings vary_ncmany_units_hidden_ncgridx vary_ncmany_units_one_hidden_ncgridx_@ 100 200
place_doublings vary_ncmany_units_hidden_ncpins vary_ncmany_units_one_hidden_ncpins_@ 500 1000
place_doublings vary_units_hidden_jumper vary_units_one_hidden_jumper_@ 500 1000
place_doublings vary_units_hidden_vjumper vary_units_one_hidden_vjumper_@ 500 1000
shape_case vary_units_hidden_10x100 design-facts vary_units_one_hidden_10x100
shape_case vary_units_hidden_1000_a1 design-facts-a1 vary_units_one_hidden_1000_a1
shape_case vary_units_hidden_on_pin_10x100 design-facts vary_units_one_hidden_on_pin_10x100
shape_case vary_units_hidden_on_pin_1000_a1 design-facts-a1 vary_units_one_hidden_on_pin_1000_a1
shape_case vary_units_hidden_on_pin_twin_500 design-facts vary_units_one_hidden_on_pin_twin_500
shape_case vary_units_hidden_bus_500 design-facts vary_units_one_hidden_bus_500 vary_units_hidden_500
shape_case vary_units_hidden_5x10x20 design-facts vary_units_one_hidden_5x10x20
shape_case vary_units_hidden_twin_500 design-facts vary_units_one_hidden_twin_500
place_doublings vary_bits_hidden vary_bits_one_hidden_@ 512 1024
place_doublings vary_refbits_hidden vary_refbits_one_hidden_@ 512 1024
shape_case vary_units_power_on_pin_2000 design-facts vary_units_one_power_on_pin_2000 place_units_power_on_pin_1000
shape_case vary_refbits_power_2048 design-facts vary_refbits_one_power_2048 place_refbits_power_1024
shape_case vary_refbits_power_4096 design-facts vary_refbits_one_power_4096 vary_refbits_power_2048
place_doublings vary_wide_each vary_wide_@ 2000 4000 8000
place_doublings vary_hidden - 100000 200000
place_doublings vary_hidden_8x - 100000 200000
place_doublings vary_short - 100000 200000
place_doublings vary_short_8x - 100000 200000
