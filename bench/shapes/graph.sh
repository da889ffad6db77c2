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
  for mode in reference uuid; do
    eval "gen_graph_reused_${mode}_$k() { gen_graph_reused_shape graph_reused_${mode}_$k $sheets 50000 $mode; }"
  done
  eval "gen_graph_reused_control_$k() { gen_graph_reused_shape graph_reused_control_$k $sheets 50000 control; }"
done

# Each shape at its count, then two and four times it (the growth from the
# one before).
for mode in reference uuid; do
  shape_case graph_reused_${mode}_2k design-facts graph_reused_control_2k
  shape_case graph_reused_${mode}_4k design-facts graph_reused_control_4k graph_reused_${mode}_2k
  shape_case graph_reused_${mode}_8k design-facts graph_reused_control_8k graph_reused_${mode}_4k
done
