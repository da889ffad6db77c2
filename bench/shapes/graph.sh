# Shapes of the compiled graph: a text that every occurrence of a reused
# sheet shows is kept once however many rows name it, and a row is paid
# for before it is built.

# The root places c.vodur_sch <sheets> times; c.vodur_sch holds one symbol
# placed off the board, with one pin, which no instance record names. With
# <mode> "reference" its Reference is <bytes> bytes: every sheet occurrence
# makes a component of that designator and a net named after it, and with
# 256 MiB of output and 50 KB, 2,000 of them are refused. With "uuid" its
# uuid is <bytes> bytes, which names the component, its pin and their
# links in every occurrence. The control ("control") has the reference "U",
# the uuid "u1" and the same bytes in its Value.
gen_graph_reused_shape() {
  name=$1 sheets=$2 bytes=$3 mode=$4
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  { schematic_head R; sheet_copies "$sheets" c.vodur_sch "s%05d" "n%05d"; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  {
    schematic_head C
    printf '(lib_symbols (symbol "Big:U" (property "Reference" "U") (symbol "U_1_1"\n'
    printf ' (pin passive line (at 0 0 0) (length 1.27) (name "P") (number "1")))))\n'
    long=$(repeat "$bytes" r) reference=U uuid=u1 value=V
    case $mode in
      reference) reference=$long ;;
      uuid) uuid=$long ;;
      *) value=$long ;;
    esac
    printf '(symbol (lib_id "Big:U") (at 0 0 0) (unit 1) (on_board no) (uuid "%s") (property "Reference" "%s") (property "Value" "%s"))\n)\n' \
      "$uuid" "$reference" "$value"
  } >"$dir/$name/c.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
for sheets in 2000 4000 8000; do
  k=$((sheets / 1000))k
  for kind in reference uuid; do
    eval "gen_graph_reused_${kind}_$k() { gen_graph_reused_shape graph_reused_${kind}_$k $sheets 50000 $kind; }"
  done
  eval "gen_graph_reused_control_$k() { gen_graph_reused_shape graph_reused_control_$k $sheets 50000 control; }"
done

# Each shape at its count, then two and four times it (the growth from the
# one before).
for kind in reference uuid; do
  shape_case graph_reused_${kind}_2k design-facts graph_reused_control_2k
  shape_case graph_reused_${kind}_4k design-facts graph_reused_control_4k graph_reused_${kind}_2k
  shape_case graph_reused_${kind}_8k design-facts graph_reused_control_8k graph_reused_${kind}_4k
done


# One sheet places <symbols> copies (U1, U2, ...) of one library symbol of
# <pins> pins, each pin the terminal of a net of its own. With <field>
# "name" each pin's name is <bytes> bytes (its number, then "n"s): 100 x
# 1,000 terminals of 100-byte names answer about 209 MB. With "number" its
# number is: 240-byte numbers pass 256 MiB, and the graph's JSON alone
# comes near it, so the request is refused with the graph built whole. The
# control names every pin "~" and numbers it by its place.
gen_graph_pin_names_shape() {
  name=$1 symbols=$2 pins=$3 bytes=$4 field=${5:-name}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head C
    awk -v symbols="$symbols" -v pins="$pins" -v bytes="$bytes" -v field="$field" 'BEGIN {
      pad = ""
      for (i = 0; i < bytes; ++i) pad = pad "n"
      printf "(lib_symbols (symbol \"Big:U\" (property \"Reference\" \"U\") (symbol \"U_1_1\"\n"
      for (p = 1; p <= pins; ++p) {
        label = bytes ? substr(p pad, 1, bytes) : "~"
        number = p
        if (field == "number") { number = label; label = "~" }
        printf " (pin passive line (at %d.%02d 0 0) (length 1.27) (name \"%s\") (number \"%s\"))\n", int(p / 100), p % 100, label, number
      }
      printf ")))\n"
      for (u = 1; u <= symbols; ++u)
        printf "(symbol (lib_id \"Big:U\") (at %d 0 0) (unit 1) (uuid \"u%d\") (property \"Reference\" \"U%d\") (property \"Value\" \"V\"))\n", 20 * u, u, u
      printf ")\n"
    }'
  } >"$dir/$name/a_top.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}
gen_graph_pin_names_50k() { gen_graph_pin_names_shape graph_pin_names_50k 50 1000 100; }
gen_graph_pin_names_100k() { gen_graph_pin_names_shape graph_pin_names_100k 100 1000 100; }
gen_graph_pin_numbers_50k() { gen_graph_pin_names_shape graph_pin_numbers_50k 50 1000 240 number; }
gen_graph_pin_numbers_100k() { gen_graph_pin_names_shape graph_pin_numbers_100k 100 1000 240 number; }
gen_graph_pin_names_control_100k() { gen_graph_pin_names_shape graph_pin_names_control_100k 100 1000 0; }
for field in names numbers; do
  shape_case graph_pin_${field}_50k design-facts
  shape_case graph_pin_${field}_100k design-facts graph_pin_names_control_100k graph_pin_${field}_50k
done

# 60 global labels named "G" in each of <files> sheet files (gen_labels_shape),
# joined into one net; the control's local labels make one net of each file.
gen_graph_global_labels_2k() { gen_labels_shape graph_global_labels_2k 2000 global_label; }
gen_graph_global_labels_4k() { gen_labels_shape graph_global_labels_4k 4000 global_label; }
gen_graph_global_labels_4k_control() { gen_labels_shape graph_global_labels_4k_control 4000 label; }
shape_case graph_global_labels_2k design-facts
shape_case graph_global_labels_4k design-facts graph_global_labels_4k_control graph_global_labels_2k

# The root places <sheets> sheets of files of their own, together with
# <pins> sheet pins "H<k>", each on the hierarchical label of its name in
# its sheet's file. The control names each label "X<k>", so that no pin
# finds its label.
gen_graph_hier_labels_shape() {
  name=$1 pins=$2 sheets=$3 prefix=${4:-H}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  awk -v d="$dir/$name" -v pins="$pins" -v sheets="$sheets" -v prefix="$prefix" 'BEGIN {
    root = d "/a_top.vodur_sch"
    per = int(pins / sheets)
    printf "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"R\")\n" >root
    for (s = 0; s < sheets; ++s) {
      printf "(sheet (at %d 10) (size 20 20) (uuid \"s%d\") (property \"Sheetname\" \"n%d\") (property \"Sheetfile\" \"h%d.vodur_sch\")", 30 * s, s, s, s >root
      file = sprintf("%s/h%d.vodur_sch", d, s)
      printf "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"F%d\")\n", s >file
      for (k = s * per; k < (s + 1) * per; ++k) {
        printf "\n  (pin \"H%d\" input (at %d.%02d 10 0) (uuid \"p%06d\"))", k, int(k / 100), k % 100, k >root
        printf "(hierarchical_label \"%s%d\" (shape input) (at %d.%02d 0 0) (uuid \"h%06d\"))\n", prefix, k, int(k / 100), k % 100, k >file
      }
      printf ")\n" >root
      printf ")\n" >file
      close(file)
    }
    printf ")\n" >root
  }'
  write_design_request "$name" a_top.vodur_sch
}
gen_graph_hier_labels_32k() { gen_graph_hier_labels_shape graph_hier_labels_32k 32000 1; }
gen_graph_hier_labels_64k() { gen_graph_hier_labels_shape graph_hier_labels_64k 64000 1; }
gen_graph_hier_labels_64k_4() { gen_graph_hier_labels_shape graph_hier_labels_64k_4 64000 4; }
gen_graph_hier_labels_64k_control() { gen_graph_hier_labels_shape graph_hier_labels_64k_control 64000 1 X; }
shape_case graph_hier_labels_32k design-facts
shape_case graph_hier_labels_64k design-facts graph_hier_labels_64k_control graph_hier_labels_32k
shape_case graph_hier_labels_64k_4 design-facts graph_hier_labels_64k_control graph_hier_labels_64k
