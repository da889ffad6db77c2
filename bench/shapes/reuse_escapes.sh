# Shapes of label texts in reused sheets whose derived form is far shorter
# than the text: a name that drops its line breaks, a key that only looks a
# text up. What derives from the text (its escaped form and size, its hash)
# is the definition's, made once, so that each occurrence costs the bytes
# of the name it builds, which the budgets charge.

# The root places <outer> copies of a middle sheet (none when <outer> is 0:
# the root places the leaf itself), the middle sheet <inner> copies of a
# leaf holding a resistor whose pin 1 carries the label of form <form>
# ("local": a local label; "hier_global": a hierarchical label and a
# global label "G"; "hier": a hierarchical label alone). The label's text
# is "N" then <breaks> line feeds, or, with <breaks> "=<n>", <n> bytes of
# "N".
gen_reuse_escape_shape() {
  name=$1 outer=$2 inner=$3 form=$4 breaks=$5
  [ -s "$dir/$name.json" ] && return
  mkdir -p "$dir/$name"
  label_text() {
    case $breaks in
      =*) repeat "${breaks#=}" N ;;
      *) printf 'N'; repeat "$breaks" '\n' ;;
    esac
  }
  if [ "$outer" = 0 ]; then
    { schematic_head R; sheet_copies "$inner" l.vodur_sch l%05d l%05d; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
  else
    { schematic_head R; sheet_copies "$outer" m.vodur_sch m%05d m%05d; printf ')\n'; } >"$dir/$name/a_top.vodur_sch"
    { schematic_head M; sheet_copies "$inner" l.vodur_sch l%05d l%05d; printf ')\n'; } >"$dir/$name/m.vodur_sch"
  fi
  {
    schematic_head L
    printf '%s\n' "$resistor_library"
    printf '(symbol (lib_id "Device:R") (at 0 0 0) (unit 1) (uuid "r1") (property "Reference" "R1") (property "Value" "1k"))\n'
    case $form in
      local) printf '(label "' ;;
      *) printf '(hierarchical_label "' ;;
    esac
    label_text
    case $form in
      local) printf '" (at 0 0 0) (uuid "l1"))\n' ;;
      *) printf '" (shape input) (at 0 0 0) (uuid "h1"))\n' ;;
    esac
    [ "$form" = hier_global ] && printf '(global_label "G" (shape input) (at 0 0 0) (uuid "g1"))\n'
    printf ')\n'
  } >"$dir/$name/l.vodur_sch"
  write_design_request "$name" a_top.vodur_sch
}

breaks=1000000
# A local label of "N" and 1,000,000 line feeds on a resistor's pin, placed
# <S> times, and through two levels (<outer> x <inner>); the control is the
# leaf placed once.
for s in 1 2000 4000 8000; do
  eval "gen_reuse_lf_local_$s() { gen_reuse_escape_shape reuse_lf_local_$s 0 $s local $breaks; }"
done
gen_reuse_lf_local_50x500() { gen_reuse_escape_shape reuse_lf_local_50x500 50 500 local $breaks; }
gen_reuse_lf_local_100x500() { gen_reuse_escape_shape reuse_lf_local_100x500 100 500 local $breaks; }
gen_reuse_lf_local_100x500_control() { gen_reuse_escape_shape reuse_lf_local_100x500_control 100 500 local 0; }
# A 1,000,000-byte hierarchical label and a global label "G" on a
# resistor's pin, placed <S> times; and the hierarchical label alone, "N"
# and 1,000,000 line feeds, naming its net.
for s in 1 2000 4000 8000 16000; do
  eval "gen_reuse_hier_global_$s() { gen_reuse_escape_shape reuse_hier_global_$s 0 $s hier_global =1000000; }"
  eval "gen_reuse_lf_hier_$s() { gen_reuse_escape_shape reuse_lf_hier_$s 0 $s hier $breaks; }"
done

shape_case reuse_lf_local_2000 design-facts reuse_lf_local_1
shape_case reuse_lf_local_4000 design-facts - reuse_lf_local_2000
shape_case reuse_lf_local_8000 design-facts - reuse_lf_local_4000
shape_case reuse_lf_local_50x500 design-facts
shape_case reuse_lf_local_100x500 design-facts reuse_lf_local_100x500_control reuse_lf_local_50x500
shape_case reuse_hier_global_2000 design-facts reuse_hier_global_1
shape_case reuse_hier_global_4000 design-facts - reuse_hier_global_2000
shape_case reuse_hier_global_8000 design-facts - reuse_hier_global_4000
shape_case reuse_hier_global_16000 design-facts - reuse_hier_global_8000
shape_case reuse_lf_hier_2000 design-facts reuse_lf_hier_1
shape_case reuse_lf_hier_4000 design-facts - reuse_lf_hier_2000
shape_case reuse_lf_hier_8000 design-facts - reuse_lf_hier_4000
shape_case reuse_lf_hier_16000 design-facts - reuse_lf_hier_8000
