# Sourced by scripts/test and scripts/test-windows: `stage NAME` ends the
# stage that runs (printing its wall time) and starts the next;
# `stages_done` ends the last one and, in the script that made the log,
# prints every stage's time, those of the scripts it called included, so
# that a slow CI run shows where it went.
stage_name=""
stage_started=0
stage_log_owner=0
if [[ -z ${SARVEL_STAGE_LOG:-} ]]; then
  SARVEL_STAGE_LOG=$(mktemp)
  export SARVEL_STAGE_LOG
  stage_log_owner=1
fi

stage_end() {
  [[ -n $stage_name ]] || return 0
  local took=$((SECONDS - stage_started))
  echo "-- $stage_name: $took s"
  printf '%6d s  %s\n' "$took" "$stage_name" >>"$SARVEL_STAGE_LOG"
  stage_name=""
}

stage() {
  stage_end
  stage_name=$1
  stage_started=$SECONDS
  echo "== $stage_name"
}

stages_done() {
  stage_end
  ((stage_log_owner)) || return 0
  echo "== Stage times (wall)"
  cat "$SARVEL_STAGE_LOG"
  rm -f "$SARVEL_STAGE_LOG"
}
