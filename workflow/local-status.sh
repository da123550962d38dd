#!/bin/bash
# The status of a job of local-submit.sh, as Snakemake's --cluster-status
# asks for it: running, success or failed.
jobs=${LOCAL_JOBS:-.snakemake/local-jobs}
id=$1
if [ -e "$jobs/$id.status" ]; then
  if [ "$(cat "$jobs/$id.status")" = 0 ]; then echo success; else echo failed; fi
elif kill -0 "$id" 2>/dev/null; then
  echo running
elif [ -e "$jobs/$id.status" ]; then  # it ended between the two looks
  if [ "$(cat "$jobs/$id.status")" = 0 ]; then echo success; else echo failed; fi
else
  echo failed
fi
