# Shapes of escaped texts: a string of nothing but two-character escapes
# must be read, checked and decoded in time proportional to its bytes, the
# whole process within four times SHA-256 of the request (printed after the
# table), against a control of the same bytes as plain text.

escapes_limits='{"max_block_depth":64,"max_image_encoded_bytes":"1048576","max_operations":100000,"max_points":"1000000","max_records":10000,"max_render_work":"64000000","max_result_bytes":"805306368","max_svg_bytes":"536870912","max_svg_elements":"100000","max_text_bytes":"268435456"}'

# A symbol whose one drawn operation is a text of the bytes on standard
# input (JSON escapes already written), refused by its render work.
escapes_symbol() {
  printf '{"document":{"kind":"symbol","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"sym",'
  printf '"records":[{"in_bom":true,"kind":"lib_symbol","name":"R","object_id":"R","on_board":true,"operation_count":0,'
  printf '"operations":[],"power":false,"style":0,"uuid":"u0"},{"kind":"lib_subsymbol","object_id":"R_1_1","operations":['
  printf '{"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,'
  printf '"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":127000,"size_y_nm":127000,"text":"'
  cat
  printf '","v_align":"GR_TEXT_V_ALIGN_TOP","x":100,"y":0}],"operation_count":1,"style":1,"unit":1,"uuid":"u1"}],'
  printf '"schema":"vodur.plotter_ir.a0","source_kind":"SYM","total_operations":1}},"limits":%s,' "$escapes_limits"
  printf '"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":{"height_nm":100000000,'
  printf '"min_x_nm":-50000000,"min_y_nm":-50000000,"width_nm":100000000}}'
}

# A text of <n> escaped quotation marks; the control (<unit> "ab") holds
# the same bytes as plain text.
gen_escapes_shape() {
  name=$1 n=$2 unit=${3:-'\"'}
  [ -s "$dir/$name.json" ] && return
  yes "$unit" | tr -d '\n' | head -c $((2 * n)) | escapes_symbol >"$dir/$name.json"
}
gen_escapes_67m() { gen_escapes_shape escapes_67m 67000000; }
gen_escapes_134m() { gen_escapes_shape escapes_134m 134000000; }
gen_escapes_134m_control() { gen_escapes_shape escapes_134m_control 134000000 ab; }

# The engine's time of case <name> (measured by its shape_case) against
# SHA-256 of its request alone (target at most 4).
escapes_sha_ratio() {
  name=$1
  [ -z "$selected" ] || case " $selected " in *" $name "* | *" shapes "*) ;; *) return 0 ;; esac
  [ -s "$dir/$name.ns" ] || return 0
  set -- $(measure file /dev/null openssl dgst -sha256 "$dir/$name.json")
  awk -v n="$name" -v e="$(cat "$dir/$name.ns")" -v s="$1" 'BEGIN {
    printf "%s: engine %.3f s, SHA-256 of the request %.3f s, ratio %.2f (target at most 4)\n", n, e / 1e9, s / 1e9, e / s
  }'
}

shape_case escapes_67m render-svg
shape_case escapes_134m render-svg escapes_134m_control escapes_67m
escapes_sha_ratio escapes_67m
escapes_sha_ratio escapes_134m
