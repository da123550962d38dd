#!/usr/bin/env python3
"""The state of a SLURM job, as Snakemake 7's --cluster-status asks for it:
one line, success, failed or running.

  status.py JOBID[;CLUSTER]

JOBID is what `sbatch --parsable` printed. The state is sacct's (the job's
own record, not its steps'); while sacct has no record of the job yet (the
accounting database lags behind the controller, or keeps no accounts), it
is scontrol's. COMPLETED is success; a state the job can still leave
(PENDING, RUNNING, REQUEUED, SUSPENDED, ...) is running; any other (FAILED,
TIMEOUT, OUT_OF_MEMORY, CANCELLED, NODE_FAIL, PREEMPTED, BOOT_FAIL,
DEADLINE, ...) is failed, and so is a job that neither knows. When neither
answers (the controller is busy, say), the job is taken as running, to be
asked again at the next check; when neither is installed, the status is 1,
which stops Snakemake with this script's message."""
import re
import subprocess
import sys

SUCCESS = {"COMPLETED"}
RUNNING = {
    "PENDING", "RUNNING", "CONFIGURING", "COMPLETING", "SUSPENDED", "REQUEUED", "REQUEUE_FED",
    "REQUEUE_HOLD", "RESIZING", "RESV_DEL_HOLD", "SIGNALING", "STAGE_OUT", "STOPPED", "POWER_UP_NODE",
}


def answer(state):
    """success, failed or running for a SLURM state ("CANCELLED by 1000"
    is CANCELLED; the short forms of squeue, CD, R..., are not given)."""
    words = state.split()
    state = words[0].upper() if words else ""
    if state in SUCCESS:
        return "success"
    if state in RUNNING:
        return "running"
    return "failed"


def run(command):
    """The command's status, output and messages; None when it could not be
    started (not installed), status -1 when it took over a minute."""
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except FileNotFoundError:
        return None
    except subprocess.TimeoutExpired:
        return -1, "", "no answer in 60 seconds"
    return result.returncode, result.stdout, result.stderr.strip()


def main():
    if len(sys.argv) != 2 or not sys.argv[1].strip():
        print("usage: status.py JOBID[;CLUSTER]", file=sys.stderr)
        return 2
    job, _, cluster = sys.argv[1].strip().partition(";")
    where = ["--clusters", cluster] if cluster else []

    # -X: the job's allocation alone, not its steps (a step may end
    # COMPLETED or CANCELLED where the job TIMEOUT). A job requeued has a
    # record for each run: the last is the current one.
    sacct = run(["sacct", "-j", job, "-X", "--format", "State", "--noheader", "-P", *where])
    if sacct is not None:
        status, out, err = sacct
        states = [line.strip() for line in out.splitlines() if line.strip()] if status == 0 else []
        if states:
            print(answer(states[-1]))
            return 0
        if status != 0:
            print(f"status.py: sacct -j {job}: {err}", file=sys.stderr)

    scontrol = run(["scontrol", *where, "show", "job", job])
    if scontrol is None and sacct is None:
        print("status.py: neither sacct nor scontrol is on PATH", file=sys.stderr)
        return 1
    if scontrol is not None:
        status, out, err = scontrol
        found = re.search(r"\bJobState=(\S+)", out)
        if status == 0 and found:
            print(answer(found.group(1)))
            return 0
        if "invalid job id" in (out + err).lower():
            # Gone from the controller, and not in the accounts.
            print(f"status.py: job {job} is known to neither sacct nor scontrol", file=sys.stderr)
            print("failed")
            return 0
        print(f"status.py: scontrol show job {job}: {err}", file=sys.stderr)
    print("running")
    return 0


if __name__ == "__main__":
    sys.exit(main())
