# Shapes of the symbol-instance index: what a placed symbol keeps of its
# instance records must stay within what their index budget charges and
# within 4 bytes a byte of their text, however many projects the records
# name.

# The root holds <symbols> resistors (no library symbol), each with
# <records> instance records. <kind> "projects": every record its own
# project, (project "pK" (path "/K")); "paths": all records under one
# project, (path "/K"); "control": as many bytes as the records of <of>
# ("projects" unless given) in one property value, with no instance record.
gen_instances_shape() {
  name=$1 symbols=$2 records=$3 kind=$4 of=${5:-projects}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  {
    schematic_head R
    awk -v symbols="$symbols" -v n="$records" -v kind="$kind" -v of="$of" 'BEGIN {
      for (s = 0; s < symbols; ++s) {
        printf "(symbol (lib_id \"Device:R\") (at %d 0 0) (unit 1) (uuid \"r%d\") (property \"Reference\" \"R%d\") (property \"Value\" \"1k\")", 10 * s, s, s + 1
        if (kind == "control") {
          bytes = of == "paths" ? length(" (instances (project \"bench\"") + 2 : length(" (instances") + 1
          for (i = 0; i < n; ++i) {
            if (of == "paths") bytes += length(sprintf(" (path \"/%d\")", i))
            else bytes += length(sprintf(" (project \"p%d\" (path \"/%d\"))", i, i))
          }
          printf " (property \"Long\" \""
          chunk = sprintf("%1000s", "")
          gsub(/ /, "x", chunk)
          for (; bytes >= 1000; bytes -= 1000) printf "%s", chunk
          printf "%s\")\n", substr(chunk, 1, bytes)
        } else if (kind == "paths") {
          printf " (instances (project \"bench\""
          for (i = 0; i < n; ++i) printf " (path \"/%d\")", i
          printf "))\n"
        } else {
          printf " (instances"
          for (i = 0; i < n; ++i) printf " (project \"p%d\" (path \"/%d\"))", i, i
          printf ")\n"
        }
        printf ")\n"
      }
    }'
    printf ')\n'
  } >"$dir/$name/top.vodur_sch"
  write_design_request "$name" top.vodur_sch
}
# One resistor, one project a record, at a quarter, half and the whole of
# the 250,000 records a symbol may hold; then two and four such resistors.
gen_inst_projects_62k() { gen_instances_shape inst_projects_62k 1 62500 projects; }
gen_inst_projects_125k() { gen_instances_shape inst_projects_125k 1 125000 projects; }
gen_inst_projects_250k() { gen_instances_shape inst_projects_250k 1 250000 projects; }
gen_inst_projects_250k_control() { gen_instances_shape inst_projects_250k_control 1 250000 control; }
gen_inst_projects_2x250k() { gen_instances_shape inst_projects_2x250k 2 250000 projects; }
gen_inst_projects_4x250k() { gen_instances_shape inst_projects_4x250k 4 250000 projects; }
gen_inst_projects_4x250k_control() { gen_instances_shape inst_projects_4x250k_control 4 250000 control; }
# Resistors of 250,000 paths under one project: one, two and four.
gen_inst_paths_1x250k() { gen_instances_shape inst_paths_1x250k 1 250000 paths; }
gen_inst_paths_2x250k() { gen_instances_shape inst_paths_2x250k 2 250000 paths; }
gen_inst_paths_4x250k() { gen_instances_shape inst_paths_4x250k 4 250000 paths; }
gen_inst_paths_4x250k_control() { gen_instances_shape inst_paths_4x250k_control 4 250000 control paths; }

shape_case inst_projects_62k design-facts
shape_case inst_projects_125k design-facts - inst_projects_62k
shape_case inst_projects_250k design-facts inst_projects_250k_control inst_projects_125k
shape_case inst_projects_2x250k design-facts - inst_projects_250k
shape_case inst_projects_4x250k design-facts inst_projects_4x250k_control inst_projects_2x250k
shape_case inst_paths_1x250k design-facts
shape_case inst_paths_2x250k design-facts - inst_paths_1x250k
shape_case inst_paths_4x250k design-facts inst_paths_4x250k_control inst_paths_2x250k
