# Shapes of one library symbol placed once, at other proportions of pins
# to units than the symbol-units shapes of pins.sh, whose generator
# (gen_symbol_units_shape NAME PINS PIN_UNITS EMPTY) these use: the pins
# spread one or ten to a unit, a thousand pins beside many empty units,
# and every pin in one unit with no empty unit. The placement takes unit
# 1, so only the pins of unit 1 become terminals; the netlist lists every
# pin and unit. Each control holds the same pins in one unit and no empty
# unit.

# <name> <pins> <pin units> <empty units> <max_output_bytes>: the shape
# with its request's output limit set.
gen_units_with_output() {
  gen_symbol_units_shape "$1" "$2" "$3" "$4"
  sed -i "s/\"max_output_bytes\":\"[0-9]*\"/\"max_output_bytes\":\"$5\"/" "$dir/$1.json"
}

gen_units_spread_25k() { gen_symbol_units_shape units_spread_25k 25000 25000 0; }
gen_units_spread_50k() { gen_symbol_units_shape units_spread_50k 50000 50000 0; }
gen_units_spread_100k() { gen_symbol_units_shape units_spread_100k 100000 100000 0; }
gen_units_spread_200k() { gen_symbol_units_shape units_spread_200k 200000 200000 0; }
gen_units_tens_50k() { gen_symbol_units_shape units_tens_50k 50000 5000 0; }
gen_units_tens_100k() { gen_symbol_units_shape units_tens_100k 100000 10000 0; }
gen_units_tens_200k() { gen_symbol_units_shape units_tens_200k 200000 20000 0; }
gen_units_empty_10k() { gen_symbol_units_shape units_empty_10k 1000 1 10000; }
gen_units_empty_20k() { gen_symbol_units_shape units_empty_20k 1000 1 20000; }
gen_units_empty_40k() { gen_symbol_units_shape units_empty_40k 1000 1 40000; }
gen_units_empty_control() { gen_symbol_units_shape units_empty_control 1000 1 0; }
gen_units_one_62k() { gen_symbol_units_shape units_one_62k 62500 1 0; }
gen_units_one_125k() { gen_symbol_units_shape units_one_125k 125000 1 0; }
gen_units_one_250k() { gen_symbol_units_shape units_one_250k 250000 1 0; }
gen_units_one_62k_control() { gen_symbol_units_shape units_one_62k_control 62500 2 0; }
gen_units_one_125k_control() { gen_symbol_units_shape units_one_125k_control 125000 2 0; }
gen_units_one_250k_control() { gen_symbol_units_shape units_one_250k_control 250000 2 0; }
gen_units_out16_25k() { gen_units_with_output units_out16_25k 25000 1 25000 16777216; }
gen_units_out16_50k() { gen_units_with_output units_out16_50k 50000 1 50000 16777216; }
gen_units_out16_100k() { gen_units_with_output units_out16_100k 100000 1 100000 16777216; }
gen_units_out16_100k_25k() { gen_units_with_output units_out16_100k_25k 100000 1 25000 16777216; }
gen_units_out16_200k_50k() { gen_units_with_output units_out16_200k_50k 200000 1 50000 16777216; }

# One pin to a unit, then ten: the pins, the units and the netlist double
# together.
shape_case units_spread_25k design-facts symbol_units_25k_control
shape_case units_spread_50k design-facts symbol_units_50k_control units_spread_25k
shape_case units_spread_100k design-facts symbol_units_100k_control units_spread_50k
shape_case units_spread_200k design-facts symbol_units_200k_control units_spread_100k
shape_case units_tens_50k design-facts symbol_units_50k_control
shape_case units_tens_100k design-facts symbol_units_100k_control units_tens_50k
shape_case units_tens_200k design-facts symbol_units_200k_control units_tens_100k
# The empty units double; the pins and the answer stay.
shape_case units_empty_10k design-facts units_empty_control
shape_case units_empty_20k design-facts units_empty_control units_empty_10k
shape_case units_empty_40k design-facts units_empty_control units_empty_20k
# Every pin a terminal of its own net; at 250,000 the graph's link count
# refuses it, after every net is built. The control splits the pins over
# two units, so that half of them are placed.
shape_case units_one_62k design-facts units_one_62k_control
shape_case units_one_125k design-facts units_one_125k_control units_one_62k
shape_case units_one_250k design-facts units_one_250k_control units_one_125k
# The symbol-units shape under an output limit of 16 MiB: refused by the
# graph's retained-string budget, after the connectivity and the design of
# every pin are built.
shape_case units_out16_25k design-facts
shape_case units_out16_50k design-facts - units_out16_25k
shape_case units_out16_100k design-facts - units_out16_50k
# Four pins to an empty unit: the pins' records, not the units', take the
# memory. Both double.
shape_case units_out16_100k_25k design-facts
shape_case units_out16_200k_50k design-facts - units_out16_100k_25k
