#!/bin/sh
# The frames glimkit turntable makes, rendered as the animation guide says:
# one by one, through GNU parallel (again after a failed frame: only that one
# is rendered), through a Slurm array job on a Slurm of one node that this
# test starts (munged, slurmctld and slurmd with a configuration, ports and
# folders of their own) and stops, and into a video by ffmpeg. Every engine
# makes the same bytes, which sha256sum checks; the Kubernetes Indexed Job
# written beside them is well-formed YAML with what such a job needs.
#
#   tests/e2e/slurm_test.sh GLIMMER GLIMKIT SOURCES
set -eu
glimmer=$1
glimkit=$2
sources=$3
if [ "$(id -u)" != 0 ]; then
    echo "the Slurm daemons are started as root"
    exit 77
fi
work=$(mktemp -d)
chmod 700 "$work"
cleanup() {
    for daemon in slurmd slurmctld; do
        [ -f "$work/$daemon.pid" ] && kill "$(cat "$work/$daemon.pid")" 2>/dev/null || true
    done
    [ -S "$work/munge.sock" ] && munged --stop --socket="$work/munge.sock" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}
cd "$work"
mkdir -p project/scenes project/textures bin
cp "$sources/examples/scenes/showcase.scn" project/scenes/
cp "$sources"/examples/textures/* project/textures/
ln -s "$glimmer" bin/glimmer
PATH=$work/bin:$PATH
export PATH
cd project

# The frames, the job files, and the command to render them.
"$glimkit" turntable --frames 4 --size 40 --output-dir frames --slurm frames.sh --kubernetes frames.yaml \
    scenes/showcase.scn >said.txt
[ "$(ls frames)" = "frame_0001.scn
frame_0002.scn
frame_0003.scn
frame_0004.scn" ] || fail "four frames: $(ls frames)"
command=$(sed -n 's/^render them: //p' said.txt)
[ -n "$command" ] || fail "the command to render them is said: $(cat said.txt)"

# One by one: the reference, and its checksums.
mkdir one
for scene in frames/frame_*.scn; do
    name=$(basename "$scene" .scn)
    env -u DISPLAY glimmer 40 "$scene" "one/$name.png" >/dev/null 2>&1 || fail "$scene renders"
done
(cd one && sha256sum frame_*.png >../frames.sha256)
same_as_one() {
    (cd frames && sha256sum --quiet -c ../frames.sha256) || fail "$1 makes the same bytes"
}

# GNU parallel, as said; a frame that fails is rendered again by a rerun, and
# only it.
mkdir frames/frame_0002.png
status=0
env -u DISPLAY sh -c "$command" >/dev/null 2>&1 </dev/null || status=$?
[ "$status" = 1 ] || fail "one failed frame makes parallel's status 1, not $status"
rmdir frames/frame_0002.png
env -u DISPLAY sh -c "$command" >/dev/null 2>&1 </dev/null || fail "the rerun succeeds"
[ "$(grep -c 'frame_0002' frames/render.log)" = 2 ] || fail "frame 2 is rendered again"
[ "$(grep -c 'frame_0001' frames/render.log)" = 1 ] || fail "frame 1 is not rendered again"
same_as_one "GNU parallel"

# A video of the frames.
(cd frames && ffmpeg -loglevel error -framerate 30 -i frame_%04d.png -pix_fmt yuv420p turntable.mp4) ||
    fail "ffmpeg makes a video"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    frames/turntable.mp4)
[ "$frames" = 4 ] || fail "the video has the four frames, not $frames"

# The Kubernetes Indexed Job.
/usr/bin/python3 - frames.yaml <<'EOF' || fail "the Indexed Job is what Kubernetes needs"
import sys, yaml
job = yaml.safe_load(open(sys.argv[1]))
body = job["spec"]
pod = body["template"]["spec"]
container = pod["containers"][0]
assert job["apiVersion"] == "batch/v1" and job["kind"] == "Job", job
assert body["completionMode"] == "Indexed" and body["completions"] == 4, body
assert pod["restartPolicy"] == "Never", pod
assert "JOB_COMPLETION_INDEX" in " ".join(container["command"]), container
EOF

# A Slurm of one node, on ports of its own.
rm frames/*.png
mungekey --create --keyfile="$work/munge.key"
munged --force --socket="$work/munge.sock" --key-file="$work/munge.key" --log-file="$work/munged.log" \
    --pid-file="$work/munged.pid" --seed-file="$work/munged.seed"
port=$((20000 + $$ % 20000))
mkdir "$work/state" "$work/spool"
cat >"$work/slurm.conf" <<EOF
ClusterName=glintbox
SlurmctldHost=$(hostname -s)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge.sock
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
$(slurmd -C | head -1) State=UNKNOWN
PartitionName=glintbox Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
SLURM_CONF=$work/slurm.conf
export SLURM_CONF
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
# sbatch --wait returns once every task has ended, with the job's status.
sbatch --wait --quiet frames.sh || fail "the array job succeeds: $(cat frames/slurm-*.log "$work"/slurm*.log)"
[ "$(ls frames/slurm-*.log | wc -l)" = 4 ] || fail "one task a frame: $(ls frames)"
same_as_one "Slurm"

[ "$failures" = 0 ] || exit 1
echo "the frames are the same bytes one by one, through GNU parallel and through Slurm"
