#!/usr/bin/env bash
# The Slurm recipe (docs/recipes/slurm.sbatch, slurm-merge.sh) run as written
# on a one-node cluster made here from Debian's slurm-wlm and munge: a job
# array over a small package, the merge after it, and the merged outputs
# checked equal to one unsharded run's but for timings. Then what must fail,
# each with its message where the user looks: a shard file of an earlier
# run (the merge refuses it, naming both run ids), an array that is not
# 1-N, a results folder that does not exist (both in the task's own log),
# and a CPU request no node can meet (sbatch's own standard error).
# The cluster is stopped on the way out, whatever happens.
# Usage: bash .ci/slurm.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/lib.sh
build=$(cd "${1:-build/release}" && pwd)
start=$SECONDS

timed "packages" apt_need slurm-wlm munge

work=$(mktemp -d)
chmod 755 "$work"  # munged runs as munge
export SLURM_CONF=$work/slurm.conf
pids=()
stop_cluster() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$work"
}
trap stop_cluster EXIT
fail() {
  echo "slurm.sh: $*" >&2
  for log in "$work"/slurmctld.log "$work"/slurmd.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }
  done
  exit 1
}

# --- The cluster: munged, slurmctld and slurmd of one node, as root, with
# their state, spool, logs and pid files under $work.
cpus=$(nproc)
node=$(hostname -s)
mkdir -p "$work/state" "$work/spool" "$work/munge"
chown munge: "$work/munge" 2>/dev/null || true
[ -f /etc/munge/munge.key ] || { mungekey --create 2>/dev/null || create-munge-key -f; }
runuser -u munge -- munged --socket="$work/munge/socket" --pid-file="$work/munge/munged.pid" \
  --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed"
pids+=("$(cat "$work/munge/munged.pid")")
cat > "$SLURM_CONF" <<CONF
ClusterName=sonivex-ci
SlurmctldHost=$node
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$node CPUs=$cpus State=UNKNOWN
PartitionName=ci Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do
  [ -f "$work/slurmctld.pid" ] && [ -f "$work/slurmd.pid" ] && break
  sleep 0.1
done
pids+=("$(cat "$work/slurmd.pid")" "$(cat "$work/slurmctld.pid")")
for _ in $(seq 100); do
  sinfo -h -o %T 2>/dev/null | grep -q idle && break
  sleep 0.2
done
sinfo -h -o %T | grep -q idle || fail "the node did not come up: $(sinfo 2>&1)"
echo "== cluster up: $((SECONDS - start)) s"

# --- A small package: the end-to-end fixtures, pairs that differ, are
# accepted, are bit-exact and cannot be compared.
fixtures=$root/tests/fixtures/e2e
cd "$work"
mkdir package
{
  printf 'id\tref\tcut\tmld_max\n'
  printf 'speech\t%s\t%s\t\n' "$fixtures/speech_ref.wav" "$fixtures/speech_cut.wav"
  printf 'stereo\t%s\t%s\t10\n' "$fixtures/stereo_ref.wav" "$fixtures/stereo_cut.wav"
  printf 'tone\t%s\t%s\t\n' "$fixtures/tone_ref.wav" "$fixtures/tone_ref.wav"
  printf 'clipped\t%s\t%s\t\n' "$fixtures/tone_ref.wav" "$fixtures/tone_clipped.wav"
  printf 'rate\t%s\t%s\t\n' "$fixtures/tone_44k.wav" "$fixtures/tone_ref.wav"
  printf 'speech again\t%s\t%s\t6\n' "$fixtures/speech_ref.wav" "$fixtures/speech_cut.wav"
} > package/manifest.tsv
export PATH=$build/suite:$PATH

# --- The recipe as written: the array, then the merge after it, both
# submitted by slurm-submit.sh (which creates the results folder).
recipe=$root/docs/recipes
read -r job merge < <("$recipe/slurm-submit.sh" package/manifest.tsv results 1 4)
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$job,$merge" 2>/dev/null)" ] && break
  sleep 0.5
done
[ -z "$(squeue -h -j "$job,$merge")" ] || fail "array $job and merge $merge still queued"
cat results/merge.log
ls results
[ -f results/junit.xml ] || fail "the merge wrote no JUnit file"
grep -q "run_id.*slurm-$job" results/junit.xml || fail "the JUnit file does not name run slurm-$job"
echo "== recipe run (array $job, merge $merge): $((SECONDS - start)) s"

# One unsharded run of the same id: the same outputs but for timings.
sonivex-suite --run-id "slurm-$job" --jsonl one.jsonl --junit one.xml --html one \
  package/manifest.tsv > one.out || [ $? -eq 1 ]
blank() { sed -E 's/[0-9]+\.[0-9]{3}([^0-9]|$)/T\1/g; s/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z/TS/g' "$1"; }
diff <(blank one.jsonl) <(blank results/all.jsonl) || fail "merged JSON Lines differ from one run's"
diff <(blank one.xml) <(blank results/junit.xml | sed "s#results/report/#one/#g") ||
  fail "merged JUnit differs from one run's"
for f in one/*; do
  diff <(blank "$f") <(blank "results/report/${f#one/}") || fail "merged ${f#one/} differs"
done
[ "$(ls one | wc -l)" = "$(ls results/report | wc -l)" ] || fail "merged report has other files"
# The shards ran with --excerpts: the failing pairs have their players.
ls results/report/*.ref.wav results/report/*.cut.wav > /dev/null ||
  fail "the merged page has no excerpts to play (did the shards run without --excerpts?)"
echo "== merged outputs equal one run's: $((SECONDS - start)) s"

# --- A second array whose shard 3 did not run: the folder still holds
# shard 3 of the first. The merge refuses it and says both runs.
mkdir -p second
cp results/shard-3.jsonl second/
second=$(sbatch --parsable --wait --array=1-4 "$recipe/slurm.sbatch" package/manifest.tsv second)
rm second/shard-3.jsonl && cp results/shard-3.jsonl second/
if sonivex-suite merge second/shard-*.jsonl > stale.out 2> stale.err; then
  fail "the merge took a shard of another run"
else
  status=$?
fi
cat stale.err
[ "$status" -eq 2 ] && grep -q "\"slurm-$job\"" stale.err && grep -q "\"slurm-$second\"" stale.err ||
  fail "the merge of a stale shard did not say both runs (status $status)"

# --- What must fail, and where its message shows.
rm -f sonivex-shard-*.log
layout=$(sbatch --parsable --wait --array=2-3 "$recipe/slurm.sbatch") && fail "an array 2-3 ran"
grep -h "the array must be 1-N" sonivex-shard-"${layout}"_*.log || fail "no message of the wrong layout"
missing=$(sbatch --parsable --wait --array=1-2 "$recipe/slurm.sbatch" package/manifest.tsv nowhere) &&
  fail "a missing results folder ran"
grep -h "no results folder nowhere" sonivex-shard-"${missing}"_*.log || fail "no message of the missing folder"
if "$recipe/slurm-submit.sh" package/manifest.tsv big $((cpus + 64)) > big.out 2> big.err; then
  fail "a request of $((cpus + 64)) CPUs was taken on a $cpus-CPU node"
fi
cat big.err
grep -q "CPUs per task asked, but the largest node has $cpus" big.err ||
  fail "no message of the impossible CPU request"
echo "== slurm.sh: $((SECONDS - start)) s"
