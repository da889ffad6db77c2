# Shapes of plot documents whose lists of small elements are known long
# from the tree: an operation list of millions of bare circles and record
# lists of millions of array-form records. Each list's typed form must be
# sized once from the tree, not grown by doubling past 1 MiB. The frames
# and limits are those of lists.sh.

# A symbol: its header and one subsymbol holding <n> circles of the
# required keys alone; the control (<one> set) holds one circle and gives
# the subsymbol a uuid of the same bytes.
gen_hunt_ops_shape() {
  name=$1 n=$2 one=${3:-}
  [ -s "$dir/$name.json" ] && return
  circle='{"cx":0,"cy":0,"diameter_nm":0,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":0}'
  {
    printf '{"document":{"kind":"symbol","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"demo",'
    printf '"records":[{"in_bom":true,"kind":"lib_symbol","name":"R","object_id":"R","on_board":true,"operation_count":0,'
    printf '"operations":[],"power":false,"style":0,"uuid":"u"},{"kind":"lib_subsymbol","object_id":"R_1_1",'
    printf '"operation_count":%d,"operations":[' "$n"
    if [ -n "$one" ]; then printf '%s' "$circle"; else lists_join "$n" "$circle"; fi
    printf '],"style":1,"unit":1,"uuid":"v'
    [ -n "$one" ] && repeat $((89 * (n - 1))) v
    printf '"}],"schema":"vodur.plotter_ir.a0","source_kind":"SYM","total_operations":%d}},' "$n"
    printf '"limits":%s,%s' "$lists_limits" "$lists_tail"
  } >"$dir/$name.json"
}
lists_sizes gen_hunt_ops_shape hunt_symbol_ops 559000 half

# A document of <family> holding <n> array-form records of empty texts and
# no operations, refused by its contract: subsymbols (no header), footprint
# records (one record only), schematic wires (no sheet header) and board
# lines of no layer (the operation total). A schematic wire and a board
# line each hold a record of their union's largest type. The control
# (<one> set) holds one record and a document id of the same bytes.
gen_hunt_records_shape() {
  name=$1 family=$2 n=$3 one=${4:-}
  [ -s "$dir/$name.json" ] && return
  case $family in
    symbol) record='["","",0,[],0,0,""]' before='' after='' tail='"source_kind":"SYM","total_operations":0' ;;
    footprint)
      record='[[],"","","",false,"","",0,[],false,"",""]' before='' after='"generator":"g","generator_version":"1",'
      tail='"source_kind":"MOD","total_operations":0,"version":1' ;;
    schematic)
      record='["wire","",0,[],""]' before='"canvas":{"height_nm":500,"width_nm":1000},' after=''
      tail='"source_kind":"SCH","total_operations":0' ;;
    board)
      record='["gr_line",null,"",0,[],""]' before='' after='"generator":"g","generator_version":"1","paper":"A4",'
      tail='"source_kind":"PCB","thickness_mm":1.6,"total_operations":1,"version":1' ;;
  esac
  {
    printf '{"document":{"kind":"%s","value":{%s"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"d' \
      "$family" "$before"
    [ -n "$one" ] && repeat $(((${#record} + 1) * (n - 1))) d
    printf '",%s"records":[' "$after"
    if [ -n "$one" ]; then printf '%s' "$record"; else lists_join "$n" "$record"; fi
    printf '],"schema":"vodur.plotter_ir.a0",%s}},"limits":%s,%s' "$tail" "$lists_limits" "$lists_tail"
  } >"$dir/$name.json"
}
# 1,000,000 records of the admitted count; 645,000 footprint records of 13
# nodes fill the node limit.
for family in symbol:1000000 footprint:645000 schematic:1000000 board:1000000; do
  n=${family#*:} family=${family%:*}
  eval "gen_hunt_${family}_records_half() { gen_hunt_records_shape hunt_${family}_records_half $family $((n / 2)); }"
  eval "gen_hunt_${family}_records() { gen_hunt_records_shape hunt_${family}_records $family $n; }"
  eval "gen_hunt_${family}_records_control() { gen_hunt_records_shape hunt_${family}_records_control $family $n 1; }"
done

shape_case hunt_symbol_ops_half render-svg
shape_case hunt_symbol_ops render-svg hunt_symbol_ops_control hunt_symbol_ops_half
shape_case hunt_symbol_records_half render-svg
shape_case hunt_symbol_records render-svg hunt_symbol_records_control hunt_symbol_records_half
shape_case hunt_footprint_records_half render-svg
shape_case hunt_footprint_records render-svg hunt_footprint_records_control hunt_footprint_records_half
shape_case hunt_schematic_records_half render-svg
shape_case hunt_schematic_records render-svg hunt_schematic_records_control hunt_schematic_records_half
shape_case hunt_board_records_half render-svg
shape_case hunt_board_records render-svg hunt_board_records_control hunt_board_records_half
