# Shapes of the library lookup: a library symbol's name implies a key for
# every ":" in it (the text after that ":"), and those keys' bytes are
# charged against the key limit of each schematic. What the lookup holds and
# hashes must follow the names' bytes and the lookups made, not the bytes of
# the keys the names imply (a name of K colons implies K^2/2).

# The README's request limits: 16 MiB of sources in all, 1 MiB a source, 64
# sources.
readme_limits='"limits":{"max_output_bytes":"16777216","max_path_bytes":4096,"max_source_bytes":"1048576","max_sources":64,"max_total_source_bytes":"16777216"}'

# An empty root and <sheets> further sheets that it does not place (they are
# read all the same), each with <names> library symbols: the k-th named
# "n<k>" (when <names> is above 1) followed by <count> copies of <char>.
# With <placed> "placed" every sheet also places each of its symbols by a
# library identifier of its name. <limits> is "ceiling" (the request
# ceilings) or "readme".
gen_library_keys_shape() {
  name=$1 sheets=$2 names=$3 count=$4 char=$5 placed=$6 limits=$7
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  { schematic_head R; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  awk -v d="$dir/$name" -v sheets="$sheets" -v names="$names" -v count="$count" -v char="$char" \
    -v placed="$placed" 'BEGIN {
    tail = char
    while (length(tail) < count) tail = tail tail
    tail = substr(tail, 1, count)
    for (s = 1; s <= sheets; ++s) {
      file = sprintf("%s/s%04d.vodur_sch", d, s)
      printf "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"S%04d\")\n(lib_symbols", s >file
      for (k = 1; k <= names; ++k)
        printf "\n (symbol \"%s%s\" (property \"Reference\" \"U\"))", (names > 1 ? "n" k : ""), tail >file
      printf ")\n" >file
      if (placed == "placed")
        for (k = 1; k <= names; ++k)
          printf "(symbol (lib_id \"%s%s\") (at %d 0 0) (unit 1) (uuid \"u%d\") (property \"Reference\" \"U%d\"))\n", \
            (names > 1 ? "n" k : ""), tail, 10 * k, k, k >file
      printf ")\n" >file
      close(file)
    }
  }'
  write_design_request "$name" a_top.vodur_sch
  if [ "$limits" = readme ]; then
    sed -i "s/\"limits\":{[^}]*}/$readme_limits/" "$dir/$name.json"
  fi
}

# Defines gen_<prefix>_<sheets> and its control gen_<prefix>_<sheets>_control
# (the same names of "a") for every count of sheets after the first five
# arguments, which are those of gen_library_keys_shape after the sheets.
library_keys_family() {
  prefix=$1 names=$2 count=$3 placed=$4 limits=$5
  shift 5
  for sheets in "$@"; do
    eval "gen_${prefix}_$sheets() { gen_library_keys_shape ${prefix}_$sheets $sheets $names $count : $placed $limits; }"
    eval "gen_${prefix}_${sheets}_control() { gen_library_keys_shape ${prefix}_${sheets}_control $sheets $names $count a $placed $limits; }"
  done
}
# One name of 11,500 colons a sheet (63.07 MiB of keys, under the 64 MiB
# key limit of the ceilings), in 40, 80 and 160 sheets.
library_keys_family library_colons 1 11500 none ceiling 40 80 160 320
# The same sheets, each placing its symbol by a library identifier of the
# name's 11,500 colons.
library_keys_family library_colons_placed 1 11500 placed ceiling 40 80 160 320
# Many names of many colons: 1,000 names of 350 colons a sheet (58 MiB of
# keys), each placed by its name, in 10, 20 and 40 sheets.
library_keys_family library_names 1000 350 placed ceiling 10 20 40 80
# Many short names: 20,000 names of 10 colons a sheet, each placed by its
# name, in 3, 6 and 12 sheets.
library_keys_family library_short_names 20000 10 placed ceiling 3 6 12
# One name of 5,700 colons a sheet (15.5 MiB of keys, under the 16 MiB key
# limit) with the README's limits: 63 sheets and the root are its 64
# sources, so the count cannot grow; it is measured at a quarter and a half
# of it for the growth.
library_keys_family library_readme 1 5700 none readme 16 32 63
# Many names under the README's limits: 500 names of 250 colons a sheet
# (15.6 MB of keys), each placed by its name, in 12, 24 and 48 sheets (15
# MB of sources, within the 16 MiB of all sources).
library_keys_family library_readme_names 500 250 placed readme 12 24 48

# Many library symbols a sheet, each of a name of its own: a symbol form of
# a dozen bytes is a record of its sheet and, in a placed sheet, a libpart
# of the netlist. <sheets> sheets of <count> symbols "n<k>s<sheet>" each,
# placed by the root ("placed") or read unplaced ("none"); with <control>
# "control" each sheet holds instead one symbol whose Value property has as
# many bytes.
gen_library_symbols_shape() {
  name=$1 sheets=$2 count=$3 placed=$4 control=$5
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  awk -v d="$dir/$name" -v sheets="$sheets" -v count="$count" -v placed="$placed" -v control="$control" 'BEGIN {
    root = d "/a_top.vodur_sch"
    printf "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"R\")\n" >root
    for (s = 1; s <= sheets; ++s) {
      if (placed == "placed")
        printf "(sheet (at %d 10) (size 20 20) (uuid \"s%04d\") (property \"Sheetname\" \"n%04d\") (property \"Sheetfile\" \"s%04d.vodur_sch\"))\n", 30 * s, s, s, s >root
      file = sprintf("%s/s%04d.vodur_sch", d, s)
      printf "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"S%04d\")\n(lib_symbols", s >file
      bytes = 0
      for (k = 1; k <= count; ++k) {
        symbol = sprintf("\n (symbol \"n%ds%d\")", k, s)
        bytes += length(symbol)
        if (control != "control") printf "%s", symbol >file
      }
      if (control == "control") {
        pad = "v"
        while (length(pad) < bytes) pad = pad pad
        printf "\n (symbol \"c%d\" (property \"Value\" \"%s\"))", s, substr(pad, 1, bytes - 37) >file
      }
      printf ")\n)\n" >file
      close(file)
    }
    printf ")\n" >root
  }'
  write_design_request "$name" a_top.vodur_sch
}
# 20,000 symbols a sheet in 3, 6 and 12 placed sheets (a netlist holds at
# most 250,000 libparts); 100,000 a sheet in 2, 4 and 8 unplaced sheets.
for sheets in 3 6 12; do
  eval "gen_library_symbols_placed_$sheets() { gen_library_symbols_shape library_symbols_placed_$sheets $sheets 20000 placed -; }"
  eval "gen_library_symbols_placed_${sheets}_control() { gen_library_symbols_shape library_symbols_placed_${sheets}_control $sheets 20000 placed control; }"
done
for sheets in 2 4 8; do
  eval "gen_library_symbols_unplaced_$sheets() { gen_library_symbols_shape library_symbols_unplaced_$sheets $sheets 100000 none -; }"
  eval "gen_library_symbols_unplaced_${sheets}_control() { gen_library_symbols_shape library_symbols_unplaced_${sheets}_control $sheets 100000 none control; }"
done

shape_case library_colons_40 design-facts library_colons_40_control
shape_case library_colons_80 design-facts library_colons_80_control library_colons_40
shape_case library_colons_160 design-facts library_colons_160_control library_colons_80
shape_case library_colons_320 design-facts library_colons_320_control library_colons_160
shape_case library_colons_placed_40 design-facts library_colons_placed_40_control
shape_case library_colons_placed_80 design-facts library_colons_placed_80_control library_colons_placed_40
shape_case library_colons_placed_160 design-facts library_colons_placed_160_control library_colons_placed_80
shape_case library_colons_placed_320 design-facts library_colons_placed_320_control library_colons_placed_160
shape_case library_names_10 design-facts library_names_10_control
shape_case library_names_20 design-facts library_names_20_control library_names_10
shape_case library_names_40 design-facts library_names_40_control library_names_20
shape_case library_names_80 design-facts library_names_80_control library_names_40
shape_case library_readme_16 design-facts library_readme_16_control
shape_case library_readme_32 design-facts library_readme_32_control library_readme_16
shape_case library_readme_63 design-facts library_readme_63_control library_readme_32
shape_case library_readme_names_12 design-facts library_readme_names_12_control
shape_case library_readme_names_24 design-facts library_readme_names_24_control library_readme_names_12
shape_case library_readme_names_48 design-facts library_readme_names_48_control library_readme_names_24
shape_case library_symbols_placed_3 design-facts library_symbols_placed_3_control
shape_case library_symbols_placed_6 design-facts library_symbols_placed_6_control library_symbols_placed_3
shape_case library_symbols_placed_12 design-facts library_symbols_placed_12_control library_symbols_placed_6
shape_case library_symbols_unplaced_2 design-facts library_symbols_unplaced_2_control
shape_case library_symbols_unplaced_4 design-facts library_symbols_unplaced_4_control library_symbols_unplaced_2
shape_case library_symbols_unplaced_8 design-facts library_symbols_unplaced_8_control library_symbols_unplaced_4
shape_case library_short_names_3 design-facts library_short_names_3_control
shape_case library_short_names_6 design-facts library_short_names_6_control library_short_names_3
shape_case library_short_names_12 design-facts library_short_names_12_control library_short_names_6
