#!/bin/sh
# Runs two engines on every request in the given folders (the requests
# that bench/process_bench.sh leaves in $BENCH_DIR, say) and says for each
# whether the two answers are the same bytes: standard output, standard
# error and exit status. The command comes from the request's own type and
# version.
#
#   bench/compare_answers.sh OLD_ENGINE NEW_ENGINE DIR...
#
# A run longer than $BENCH_TIMEOUT seconds (300 unless set) is stopped and
# its answer counts as "timeout": an old engine may never finish a shape.
set -eu
old=$1 new=$2
shift 2
AS_LIMIT_MIB=${BENCH_AS_LIMIT_MIB:-4096}
TIMEOUT=${BENCH_TIMEOUT:-300}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sarvel-compare-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
differ=0
run() {
  status=0
  timeout "$TIMEOUT" sh -c "ulimit -v $((AS_LIMIT_MIB * 1024)); exec \"\$0\" \"\$@\"" "$1" "$2" <"$3" >"$4.out" 2>"$4.err" ||
    status=$?
  [ "$status" = 124 ] && echo timeout >"$4.out"
  echo "$status" >"$4.status"
}
for folder in "$@"; do
  for request in "$folder"/*.json; do
    [ -f "$request" ] || continue
    # A render request opens with its document; a design-facts request
    # ends with its type and version.
    head=$(head -c 12 "$request")
    tail=$(tail -c 60 "$request")
    case $head$tail in
      '{"document"'*) command=render-svg ;;
      *'"sarvel.native.design_facts.request","version":"a1"'*) command=design-facts-a1 ;;
      *'"sarvel.native.design_facts.request","version":"a0"'*) command=design-facts ;;
      *) continue ;;
    esac
    run "$old" "$command" "$request" "$tmp/old"
    run "$new" "$command" "$request" "$tmp/new"
    if [ "$(cat "$tmp/old.status")" = 124 ] || [ "$(cat "$tmp/new.status")" = 124 ]; then
      verdict=timeout
    elif cmp -s "$tmp/old.out" "$tmp/new.out" && cmp -s "$tmp/old.err" "$tmp/new.err" &&
       cmp -s "$tmp/old.status" "$tmp/new.status"; then
      verdict=same
    else
      verdict=DIFFER
      differ=1
    fi
    printf '%-7s %-15s %s\n' "$verdict" "$command" "$request"
  done
done
exit $differ
