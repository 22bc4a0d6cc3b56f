#!/bin/bash
# sonivex-suite over a Slurm job array: one shard per array task, all of one
# run (the array's SLURM_ARRAY_JOB_ID is the run id every line records).
#
#   mkdir -p results && sbatch --parsable docs/recipes/slurm.sbatch [MANIFEST [RESULTS_DIR]]
#   then, after the whole array: docs/recipes/slurm-merge.sh RESULTS_DIR
#
# Each task's log is sonivex-shard-<job>_<task>.log in the folder sbatch was
# called from: Slurm opens it before the task starts, so it names no folder
# that might not exist (a task whose log cannot be opened dies at launch with
# its message only in slurmd's log). The script checks the array's layout,
# the manifest and the results folder and writes every refusal to that log.
# One CPU per task starts on any node; ask for more with
# sbatch --cpus-per-task=N (a request no node can meet is refused by sbatch
# at once, on its own standard error).
#SBATCH --job-name=sonivex-conformance
#SBATCH --array=1-4
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=sonivex-shard-%A_%a.log
set -u
manifest=${1:-package/manifest.tsv}
results=${2:-results}

fail() {
  echo "sonivex-conformance: $*" >&2
  exit 2
}

[ -n "${SLURM_ARRAY_TASK_ID:-}" ] && [ -n "${SLURM_ARRAY_TASK_COUNT:-}" ] ||
  fail "not a task of a job array (submit with sbatch, which reads --array)"
[ "${SLURM_ARRAY_TASK_MIN:-1}" = 1 ] && [ "$SLURM_ARRAY_TASK_MAX" = "$SLURM_ARRAY_TASK_COUNT" ] ||
  fail "the array must be 1-N without gaps (is --array=${SLURM_ARRAY_TASK_MIN:-?}-${SLURM_ARRAY_TASK_MAX:-?}); each task is shard K/N"
[ -f "$manifest" ] || fail "no manifest $manifest (give its path as the first argument)"
[ -d "$results" ] || fail "no results folder $results: create it before sbatch (mkdir -p $results)"

# The CPUs Slurm gave this task, not the node's. --excerpts: the failing
# pairs' lines carry what the merged page's A/B players play.
sonivex-suite --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --excerpts \
  --jsonl "$results/shard-$SLURM_ARRAY_TASK_ID.jsonl" "$manifest"
status=$?
# Differing pairs are the merge's business: only a usage or output fault fails the task.
[ "$status" -le 1 ] || exit "$status"
