#!/bin/bash
# The merge of docs/recipes/slurm.sbatch's shards, after the whole array:
#   job=$(sbatch --parsable docs/recipes/slurm.sbatch)
#   sbatch --dependency=afterany:"$job" --output=results/merge.log docs/recipes/slurm-merge.sh results
# The merge refuses a shard of another run (a file an earlier array left in
# the folder), a shard that did not finish, and a missing shard: status 2
# and the reason in results/merge.log.
set -u
results=${1:-results}
shopt -s nullglob
shards=("$results"/shard-*.jsonl)
[ ${#shards[@]} -gt 0 ] || { echo "sonivex-conformance: no shard files in $results" >&2; exit 2; }
exec sonivex-suite merge --jsonl "$results/all.jsonl" --junit "$results/junit.xml" \
  --html "$results/report" "${shards[@]}"
