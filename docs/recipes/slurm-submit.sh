#!/bin/bash
# Submits docs/recipes/slurm.sbatch as a job array of TASKS shards and the
# merge (slurm-merge.sh) to run after the whole array; prints both job ids.
#   docs/recipes/slurm-submit.sh [MANIFEST [RESULTS_DIR [CPUS_PER_TASK [TASKS]]]]
# Creates the results folder, and refuses at once a CPU request that no
# node of the cluster can meet (Slurm would accept it and leave the tasks
# pending for ever, unless the cluster enforces its partition limits).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
manifest=${1:-package/manifest.tsv}
results=${2:-results}
cpus=${3:-1}
tasks=${4:-4}

fail() {
  echo "sonivex-conformance: $*" >&2
  exit 2
}
[ -f "$manifest" ] || fail "no manifest $manifest"
case "$cpus$tasks" in *[!0-9]*) fail "CPUS_PER_TASK and TASKS are whole numbers" ;; esac
# The CPUs of the largest node ("%c" may say "2+" on a mixed partition).
largest=$(sinfo -h -o %c | tr -d + | sort -n | tail -1)
[ -n "$largest" ] || fail "sinfo lists no node"
[ "$cpus" -le "$largest" ] ||
  fail "$cpus CPUs per task asked, but the largest node has $largest: no task would ever start"
mkdir -p "$results"
job=$(sbatch --parsable --array="1-$tasks" --cpus-per-task="$cpus" \
  "$here/slurm.sbatch" "$manifest" "$results")
merge=$(sbatch --parsable --dependency=afterany:"$job" --output="$results/merge.log" \
  "$here/slurm-merge.sh" "$results")
echo "$job $merge"
