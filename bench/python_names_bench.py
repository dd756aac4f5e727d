#!/usr/bin/env python3
"""Naming.names of the Python module against the tool's names to /dev/null.

Both compose the same sides (a double-sided schema, so two per sheet): the
Python side iterates them all, the tool writes them all. The best of a few
runs each, and their ratio, goal at most 2.

    python_names_bench [--sides N] [--runs R] [--check] [--benchmark_min_time=T]

A --benchmark_min_time (as the CI's quick pass of every benchmark gives it)
shrinks the run to show that it works; --check fails when the ratio is over 2.
"""

import argparse
import subprocess
import sys
import time

import zibname

SCHEMA, ROOT, PREFIX, SUFFIX = "####\\$$$$####", "SCAN", "scans", ".tif"


def best(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sides", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--benchmark_min_time")
    args = parser.parse_args()
    sides, runs = args.sides, args.runs
    if args.benchmark_min_time is not None:
        sides, runs = 10_000, 1
    sheets = sides // 2

    job = zibname.Naming(schema=SCHEMA, root=ROOT, prefix=PREFIX, suffix=SUFFIX)

    def python_names():
        for _ in job.names(sheets):
            pass

    command = [args.tool, "names", "-s", SCHEMA, "-r", ROOT, "-p", PREFIX, "--suffix", SUFFIX,
               "--sheets", "1:%d" % sheets]

    def tool_names():
        subprocess.run(command, stdout=subprocess.DEVNULL, check=True)

    python_time = best(runs, python_names)
    tool_time = best(runs, tool_names)
    ratio = python_time / tool_time
    print("sides              %d" % (2 * sheets))
    print("Naming.names       %.3f s  (%.0f ns a side)" % (python_time, python_time * 1e9 / (2 * sheets)))
    print("zibname names      %.3f s  (%.0f ns a side)" % (tool_time, tool_time * 1e9 / (2 * sheets)))
    print("ratio              %.2f    (goal: at most 2)" % ratio)
    return 1 if args.check and ratio > 2 else 0


if __name__ == "__main__":
    sys.exit(main())
