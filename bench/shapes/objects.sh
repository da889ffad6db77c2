# Shapes of large JSON objects: a member name repeated or not must be found
# in time linear in the object's bytes, and a node limit must refuse a text
# within the time its bytes take to read.

# <count> member names of five characters, `"name":<value>` joined by
# commas: distinct names in a scrambled order (an odd multiplier is a
# bijection modulo 2^30), or in ascending byte order when <order> is
# "ascending". The 64 letters ascend in ASCII order, so ascending numbers
# give ascending names.
object_members() {
  awk -v n="$1" -v value="$2" -v order="${3:-}" 'BEGIN {
    alphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"
    for (i = 0; i < 64; ++i) letter[i] = substr(alphabet, i + 1, 1)
    for (i = 0; i < n; ++i) {
      x = order == "ascending" ? i : (i * 1103515245 + 12345) % 1073741824
      name = letter[int(x / 16777216) % 64] letter[int(x / 262144) % 64] letter[int(x / 4096) % 64] letter[int(x / 64) % 64] letter[x % 64]
      printf "%s\"%s\":%s", (i ? "," : ""), name, value
    }
  }'
}

# A member text of <bytes> bytes, for a control of the same size as a
# member object.
member_text() { printf '"'; repeat "$(($1 - 2))" t; printf '"'; }

# The bundle <name>: an empty root schematic and the project file read
# from standard input, with a design-facts request for both. A 1 MiB output
# ceiling keeps the allowance of a refusal small.
write_project_bundle() {
  name=$1
  mkdir -p "$dir/$name"
  { schematic_head R; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  cat >"$dir/$name/p.vodur_pro"
  write_design_request "$name" a_top.vodur_sch
  sed -i 's/"root_schematic_path"/"project_path":"p.vodur_pro","root_schematic_path"/; s/"kind":"schematic","path":"p.vodur_pro"/"kind":"project","path":"p.vodur_pro"/' \
    "$dir/$name.json"
  request_variant "$name" "$name" 1048576 a0
}

# A project file that holds an object "extra" of <count> members (values
# 0) besides its meta member; with <order> "ascending" the names ascend,
# with "repeat" the first name comes again last, with a longer value, so
# the tree merges them. The netlist's read of the project counts its
# 250,000 nodes and refuses it; the schematic bundle's read (8,000,000
# nodes) builds its tree first.
gen_project_object() {
  name=$1 count=$2 order=${3:-}
  [ -s "$dir/$name.json" ] && return
  { printf '{"meta":{"filename":"p.vodur_pro","version":1},"extra":{'
    [ "$order" = repeat ] && printf '"-----":0,'
    object_members "$count" 0 "$order"
    [ "$order" = repeat ] && printf ',"-----":[1,2,3]'
    printf '}}\n'; } | write_project_bundle "$name"
}
gen_project_object_1650k() { gen_project_object project_object_1650k 1650000; }
gen_project_object_3300k() { gen_project_object project_object_3300k 3300000; }
gen_project_object_6600k() { gen_project_object project_object_6600k 6600000; }
gen_project_object_6600k_ascending() { gen_project_object project_object_6600k_ascending 6600000 ascending; }
gen_project_object_6600k_repeat() { gen_project_object project_object_6600k_repeat 6600000 repeat; }

# A render-svg request of a schematic sheet header alone, whose title block
# has a comments object of <count> members (values ""), or <order>
# "ascending" names. 4,190,000 members are 8,380,000 nodes, just under the
# request's structural node limit of 8,388,608; 8,380,000 members are
# refused by it.
schematic_request_head='{"document":{"kind":"schematic","value":{"canvas":{"height_nm":500,"width_nm":1000},"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"sch-1","records":[{"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":1,"operations":[{"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#F5F4EFFF","index":0,"kind":"Rect","stroke_color":"#F5F4EFFF","width_nm":100,"x1":0,"x2":1000,"y1":0,"y2":500}],"paper_height_mm":null,"paper_portrait":false,"paper_size":"A4","paper_width_mm":null,"sheet_height_nm":500,"sheet_width_nm":1000,"title_block":{"comments":{'
schematic_request_tail='},"company":"c","date":"d","rev":"r","title":"t"},"uuid":"s","version":1}],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":1}},"limits":{"max_block_depth":8,"max_image_encoded_bytes":"100000","max_operations":100,"max_points":"1000","max_records":100,"max_render_work":"100000","max_result_bytes":"1000000","max_svg_bytes":"1000000","max_svg_elements":"1000","max_text_bytes":"1000"},"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":{"height_nm":500,"min_x_nm":0,"min_y_nm":0,"width_nm":1000}}'
gen_comments_object() {
  name=$1 count=$2 order=${3:-}
  [ -s "$dir/$name.json" ] && return
  { printf '%s' "$schematic_request_head"
    object_members "$count" '""' "$order"
    printf '%s' "$schematic_request_tail"; } >"$dir/$name.json"
}
gen_comments_1047k() { gen_comments_object comments_1047k 1047500; }
gen_comments_2095k() { gen_comments_object comments_2095k 2095000; }
gen_comments_4190k() { gen_comments_object comments_4190k 4190000; }
gen_comments_4190k_ascending() { gen_comments_object comments_4190k_ascending 4190000 ascending; }
gen_comments_8380k() { gen_comments_object comments_8380k 8380000; }

# A render-svg request (the symbol example) with an unknown member "extra"
# holding an object of <count> members (values 0); with <control> set, the
# same bytes as one member text. Refused at "extra", after the tree of the
# whole request is built; 8,380,000 members are refused by the structural
# node limit.
gen_request_object() {
  name=$1 count=$2 control=${3:-}
  [ -s "$dir/$name.json" ] && return
  members=$dir/$name.members
  object_members "$count" 0 >"$members"
  { printf '{"document":{"kind":"symbol","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"demo","records":[],"schema":"vodur.plotter_ir.a0","source_kind":"SYM","total_operations":0}},"extra":'
    if [ -n "$control" ]; then
      member_text "$(($(wc -c <"$members") + 2))"
    else
      printf '{'; cat "$members"; printf '}'
    fi
    printf ',"limits":{"max_block_depth":64,"max_image_encoded_bytes":"1048576","max_operations":100000,"max_points":"1000000","max_records":10000,"max_render_work":"10000000","max_result_bytes":"16777216","max_svg_bytes":"16777216","max_svg_elements":"100000","max_text_bytes":"1048576"},"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":{"height_nm":10160000,"min_x_nm":-5080000,"min_y_nm":-5080000,"width_nm":10160000}}'
  } >"$dir/$name.json"
  rm -f "$members"
}
gen_request_object_1047k() { gen_request_object request_object_1047k 1047500; }
gen_request_object_2095k() { gen_request_object request_object_2095k 2095000; }
gen_request_object_4190k() { gen_request_object request_object_4190k 4190000; }
gen_request_object_4190k_text() { gen_request_object request_object_4190k_text 4190000 1; }
gen_request_object_8380k() { gen_request_object request_object_8380k 8380000; }

# A project file whose net settings hold <count> empty net classes ("{}"),
# the most the netlist's read admits: each one a record of its own.
gen_project_classes() {
  name=$1 count=$2
  [ -s "$dir/$name.json" ] && return
  { printf '{"meta":{"filename":"p.vodur_pro","version":1},"net_settings":{"classes":['
    awk -v n="$count" 'BEGIN { for (i = 0; i < n; ++i) printf "%s{}", (i ? "," : "") }'
    printf ']}}\n'; } | write_project_bundle "$name"
}
gen_project_classes_62k() { gen_project_classes project_classes_62k 62500; }
gen_project_classes_125k() { gen_project_classes project_classes_125k 125000; }
gen_project_classes_249k() { gen_project_classes project_classes_249k 249990; }

shape_case project_object_1650k design-facts
shape_case project_object_3300k design-facts - project_object_1650k
shape_case project_object_6600k design-facts project_object_6600k_ascending project_object_3300k
shape_case project_object_6600k_repeat design-facts project_object_6600k
shape_case comments_1047k render-svg
shape_case comments_2095k render-svg - comments_1047k
shape_case comments_4190k render-svg comments_4190k_ascending comments_2095k
shape_case comments_4190k_ascending render-svg
shape_case comments_8380k render-svg - comments_4190k
shape_case request_object_1047k render-svg
shape_case request_object_2095k render-svg - request_object_1047k
shape_case request_object_4190k render-svg request_object_4190k_text request_object_2095k
shape_case request_object_8380k render-svg - request_object_4190k
shape_case project_classes_62k design-facts
shape_case project_classes_125k design-facts - project_classes_62k
shape_case project_classes_249k design-facts - project_classes_125k
