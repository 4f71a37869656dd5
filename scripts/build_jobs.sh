#!/usr/bin/env bash
# Prints how many compilers a build runs at once: one a core, but no more than the memory now
# available holds at MB megabytes each (build_jobs.sh MB). An address-checked batch of test files
# took 0.8 GB to compile: fifteen at once beside another checkout's build and tests ran a
# 24 GB machine out of memory.
set -euo pipefail
per_job_kb=$(($1 * 1024))
available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
jobs=$(nproc)
by_memory=$((available_kb / per_job_kb))
[ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
[ "$jobs" -ge 1 ] || jobs=1
echo "$jobs"
