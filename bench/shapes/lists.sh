# Shapes of long lists of small elements in one plot record: every element
# costs the tree a node or a few, and the typed record must keep no more
# than a few words for each, reserved once rather than grown by doubling.
# Each 1x count fills the structural node limit (8,388,608 nodes), so the
# 2x and 4x shapes are refused by the pre-scan, held to their bound with
# the error as the answer.

lists_limits='{"max_block_depth":4096,"max_image_encoded_bytes":"268435456","max_operations":4000000,"max_points":"16000000","max_records":1000000,"max_render_work":"64000000","max_result_bytes":"805306368","max_svg_bytes":"536870912","max_svg_elements":"8000000","max_text_bytes":"268435456"}'
lists_tail='"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":{"height_nm":100000000,"min_x_nm":-50000000,"min_y_nm":-50000000,"width_nm":100000000}}'

# `n` elements `unit` joined by commas.
lists_join() { awk -v n="$1" -v u="$2" 'BEGIN { for (i = 0; i < n; ++i) printf "%s%s", (i ? "," : ""), u }'; }

# <n> empty names, or (<one> set) one name of <letter> in the same bytes.
lists_names() {
  if [ -n "$2" ]; then
    printf '"'; repeat $((3 * $1 - 3)) "$3"; printf '"'
  else
    lists_join "$1" '""'
  fi
}

# The generators of shape <name>, each a call of <generator> <case>
# <count> [1]: gen_<name> of <n> elements, gen_<name>_control (<n> and 1),
# and for each of <sizes> (half, 2x or 4x) gen_<name>_<size> of that
# multiple of <n>.
lists_sizes() {
  generator=$1 shape=$2 n=$3
  shift 3
  eval "gen_$shape() { $generator $shape $n; }"
  eval "gen_${shape}_control() { $generator ${shape}_control $n 1; }"
  for size in "$@"; do
    case $size in
      half) count=$((n / 2)) ;;
      2x) count=$((2 * n)) ;;
      4x) count=$((4 * n)) ;;
    esac
    eval "gen_${shape}_$size() { $generator ${shape}_$size $count; }"
  done
}

# A footprint of one record whose one operation is <operation>.
lists_footprint() {
  printf '{"document":{"kind":"footprint","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},'
  printf '"document_id":"fp","generator":"g","generator_version":"1","records":[{"attr":[],"descr":"",'
  printf '"kind":"footprint","layer":"F.Cu","locked":false,"name":"FP","object_id":"FP","operations":['
  cat
  printf '],"operation_count":1,"placed":false,"tags":"","uuid":"u"}],"schema":"vodur.plotter_ir.a0",'
  printf '"source_kind":"MOD","total_operations":1,"version":1}},"limits":%s,%s' "$lists_limits" "$lists_tail"
}

# A footprint whose one operation is a circle pad flashed on <n> empty
# layer names; the control (<one> set) names one layer of the same bytes
# instead.
gen_lists_pad_shape() {
  name=$1 n=$2 one=${3:-}
  [ -s "$dir/$name.json" ] && return
  {
    printf '{"diameter_nm":2,"index":0,"kind":"FlashPadCircle","layers":['
    lists_names "$n" "$one" L
    printf '],"mask_margin_nm":0,"x":5,"y":6}'
  } | lists_footprint >"$dir/$name.json"
}
lists_sizes gen_lists_pad_shape lists_pad_layers 8388500 half 2x 4x

# A footprint whose one operation is a custom pad of one triangle and <n>
# empty polygons, refused by its render work; the control (<one> set)
# holds the triangle alone and the same bytes as one layer name.
gen_lists_polygons_shape() {
  name=$1 n=$2 one=${3:-}
  [ -s "$dir/$name.json" ] && return
  {
    printf '{"index":0,"kind":"FlashPadCustom","layers":["F.Cu'
    [ -n "$one" ] && repeat $((3 * n)) L
    printf '"],"mask_margin_nm":0,"orient_deg":0.0,"polygons":[[[0,0],[1,0],[1,1]]'
    [ -n "$one" ] || { printf ','; lists_join "$n" '[]'; }
    printf '],"size_x_nm":1,"size_y_nm":1,"x":5,"y":6}'
  } | lists_footprint >"$dir/$name.json"
}
lists_sizes gen_lists_polygons_shape lists_pad_polygons 8388400 half

# A board of one record, <record>, and its <operations>.
lists_board() {
  printf '{"document":{"kind":"board","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},'
  printf '"document_id":"pcb","generator":"g","generator_version":"1","paper":"A4","records":['
  cat
  printf '],"schema":"vodur.plotter_ir.a0","source_kind":"PCB","thickness_mm":1.6,"total_operations":1,"version":1}},'
  printf '"limits":%s,%s' "$lists_limits" "$lists_tail"
}

# A board track of <n> empty net class names; the control (<one> set)
# gives one class name of the same bytes.
gen_lists_track_shape() {
  name=$1 n=$2 one=${3:-}
  [ -s "$dir/$name.json" ] && return
  {
    printf '{"kind":"track","layer":"F.Cu","locked":false,"net_classes":['
    lists_names "$n" "$one" C
    printf '],"net_name":"GND","object_id":"t1","operation_count":1,"operations":[{"end_x":1000,"end_y":0,'
    printf '"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":200}],"uuid":"u-track"}'
  } | lists_board >"$dir/$name.json"
}
lists_sizes gen_lists_track_shape lists_track_classes 8388500 half 2x 4x

# A board text drawn from its render cache: one cached polygon of <n>
# three-point contours (ten nodes each), the first of them also the
# text's one render-cache polygon. The control (<one> set) caches the one
# contour and gives the record a uuid of the same bytes, which the answer
# holds as the contours' path would.
gen_lists_cache_shape() {
  name=$1 n=$2 one=${3:-}
  [ -s "$dir/$name.json" ] && return
  contour='[[1,1],[4,1],[4,4]]'
  {
    printf '{"hide":false,"kind":"gr_text","layer":"F.SilkS","object_id":"gr_text","operation_count":1,"operations":['
    printf '{"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,'
    printf '"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"polyline_per_segment":true,'
    printf '"render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,"polygons":[{"contours":['
    if [ -n "$one" ]; then printf '%s' "$contour"; else lists_join "$n" "$contour"; fi
    printf ']}],"schema":"vodur.render_cache.v1","source":"native_generated_cache","text":"T","unit":"nm"},'
    printf '"render_cache_exact":true,"render_cache_polygons":[%s],"render_cache_source":"native_generated_cache",' "$contour"
    printf '"size_x_nm":100,"size_y_nm":100,"text":"T","text_as_polygons":true,"v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0}],'
    printf '"text":"T","uuid":"u-text'
    [ -n "$one" ] && repeat $((20 * n)) u
    printf '"}'
  } | lists_board >"$dir/$name.json"
}
lists_sizes gen_lists_cache_shape lists_cache_contours 838800 half 2x 4x

shape_case lists_pad_layers_half render-svg
shape_case lists_pad_layers render-svg lists_pad_layers_control lists_pad_layers_half
shape_case lists_pad_layers_2x render-svg - lists_pad_layers
shape_case lists_pad_layers_4x render-svg - lists_pad_layers_2x
shape_case lists_pad_polygons_half render-svg
shape_case lists_pad_polygons render-svg lists_pad_polygons_control lists_pad_polygons_half
shape_case lists_track_classes_half render-svg
shape_case lists_track_classes render-svg lists_track_classes_control lists_track_classes_half
shape_case lists_track_classes_2x render-svg - lists_track_classes
shape_case lists_track_classes_4x render-svg - lists_track_classes_2x
shape_case lists_cache_contours_half render-svg
shape_case lists_cache_contours render-svg lists_cache_contours_control lists_cache_contours_half
shape_case lists_cache_contours_2x render-svg - lists_cache_contours
shape_case lists_cache_contours_4x render-svg - lists_cache_contours_2x
