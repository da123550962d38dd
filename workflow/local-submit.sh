#!/bin/bash
# A stand-in for a cluster's submit command, to try Snakemake's generic
# cluster mode on one machine:
#
#   snakemake --cluster workflow/local-submit.sh \
#             --cluster-status workflow/local-status.sh --jobs 4 ...
#
# Starts the job script it is given (its last argument) in the background,
# in a session of its own, and prints the job's id, its process id. When
# the job ends, its exit status is written to LOCAL_JOBS (default
# .snakemake/local-jobs)/ID.status, which local-status.sh reads; ID.log
# holds what the job printed. `kill -- -ID` stops a job and its children.
set -euo pipefail
jobscript=${!#}
jobs=${LOCAL_JOBS:-.snakemake/local-jobs}
mkdir -p "$jobs"
setsid bash -c 'bash "$1" >"$2/$$.log" 2>&1; echo $? >"$2/$$.status.part"; mv "$2/$$.status.part" "$2/$$.status"' \
  local-job "$jobscript" "$jobs" </dev/null >/dev/null 2>&1 &
echo $!
