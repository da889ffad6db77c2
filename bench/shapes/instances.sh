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

# An empty root and <sheets> further sheets that it does not place (they are
# read all the same), each of 8 resistors with <records> instance records
# each. <kind> "empty": every record its own project, named by its count in
# base 62, with an empty path, (project "K" (path "")); "named": the same
# with the path "/K"; "one": all records empty paths under one project;
# "legacy": no instance records on the resistors but the sheet's older
# symbol_instances block of <records> records, (path "/K"); "control": as
# many bytes as the records of <of> ("empty" unless given) in one property
# value a resistor (for "legacy", in the first resistor), with no instance
# record.
gen_instance_sheets_shape() {
  name=$1 sheets=$2 records=$3 kind=$4 of=${5:-empty}
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  { schematic_head R; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  awk -v n="$records" -v kind="$kind" -v of="$of" '
    function b62(k,   s) {
      s = ""
      do { s = substr(digits, k % 62 + 1, 1) s; k = int(k / 62) } while (k > 0)
      return s
    }
    function record(form, k) {
      if (form == "named") return sprintf(" (project \"%s\" (path \"/%s\"))", b62(k), b62(k))
      if (form == "one") return " (path \"\")"
      if (form == "legacy") return sprintf(" (path \"/%s\")", b62(k))
      return sprintf(" (project \"%s\" (path \"\"))", b62(k))
    }
    BEGIN {
      digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      chunk = sprintf("%1000s", ""); gsub(/ /, "x", chunk)
      for (s = 0; s < 8; ++s) {
        printf "(symbol (lib_id \"Device:R\") (at %d 0 0) (unit 1) (uuid \"r%d\") (property \"Reference\" \"R%d\") (property \"Value\" \"1k\")", 10 * s, s, s + 1
        if (kind == "control" && (of != "legacy" || s == 0)) {
          bytes = 0
          for (i = 0; i < n; ++i) bytes += length(record(of, i))
          bytes += of == "legacy" ? 0 : of == "one" ? length(" (instances (project \"p\"))") : length(" (instances)")
          printf " (property \"Long\" \""
          for (; bytes >= 1000; bytes -= 1000) printf "%s", chunk
          printf "%s\")", substr(chunk, 1, bytes)
        } else if (kind != "legacy") {
          printf " (instances%s", kind == "one" ? " (project \"p\"" : ""
          for (i = 0; i < n; ++i) printf "%s", record(kind, i)
          printf "%s)", kind == "one" ? ")" : ""
        }
        printf ")\n"
      }
      if (kind == "legacy") {
        printf "(symbol_instances"
        for (i = 0; i < n; ++i) printf "%s", record(kind, i)
        printf ")\n"
      }
      printf ")\n"
    }' >"$dir/$name/body"
  s=1
  while [ $s -le "$sheets" ]; do
    { schematic_head "S$s"; cat "$dir/$name/body"; } >"$dir/$name/s$s.vodur_sch"
    s=$((s + 1))
  done
  rm -f "$dir/$name/body"
  write_design_request "$name" a_top.vodur_sch
}
# Defines gen_<prefix>_<sheets> and its control gen_<prefix>_<sheets>_control
# for every count of sheets after the first two arguments: the records a
# resistor and the kind.
instance_sheets_family() {
  prefix=$1 records=$2 kind=$3
  shift 3
  for sheets in "$@"; do
    eval "gen_${prefix}_$sheets() { gen_instance_sheets_shape ${prefix}_$sheets $sheets $records $kind; }"
    eval "gen_${prefix}_${sheets}_control() { gen_instance_sheets_shape ${prefix}_${sheets}_control $sheets $records control $kind; }"
  done
}
# 250,000 records of their own project and an empty path on each resistor
# (48 MB a sheet), in one, two and four sheets.
instance_sheets_family inst_empty 250000 empty 1 2 4
# The same with paths "/K".
instance_sheets_family inst_named 250000 named 1 2 4
# 250,000 empty paths under one project a resistor.
instance_sheets_family inst_one 250000 one 1 2 4
# The sheet's older symbol_instances block of 250,000 records (the most a
# sheet may hold) instead, in 8, 16 and 32 sheets.
instance_sheets_family inst_legacy 250000 legacy 8 16 32

for family in inst_empty inst_named inst_one; do
  shape_case ${family}_1 design-facts ${family}_1_control
  shape_case ${family}_2 design-facts ${family}_2_control ${family}_1
  shape_case ${family}_4 design-facts ${family}_4_control ${family}_2
done
shape_case inst_legacy_8 design-facts inst_legacy_8_control
shape_case inst_legacy_16 design-facts inst_legacy_16_control inst_legacy_8
shape_case inst_legacy_32 design-facts inst_legacy_32_control inst_legacy_16
