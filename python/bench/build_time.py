"""Times the Python module against the library and the program on one
matrix file:

    python3 build_time.py MATRIX-FILE [--program tritree]
        [--library tritree_library_build_time] [--method triangle]
        [--repeats 5]

- build_tree on the matrix as a float32 array already in memory, against
  the yardstick: the library's build of the same matrix already in memory
  (BuildTree on a DistanceMatrix; tritree_library_build_time, built with
  -DTRITREE_PYTHON=ON), run before and after the module's builds; with the
  library's own times to make the matrix from an array and for both steps;
- the program's whole run on the file, reading included;
- two threads building two matrices at once, against one thread building
  them one after the other, in this process.

Each time is the median of --repeats runs, in processor time and in wall
time; the load average is printed at the start and the end, as the
machine may be shared.
"""

import argparse
import os
import resource
import statistics
import subprocess
import threading
import time

import numpy as np

import tritree


def timed(run, repeats):
    """Medians of (processor time of this process, wall time)."""
    cpu, wall = [], []
    for _ in range(repeats):
        c, w = time.process_time(), time.perf_counter()
        run()
        cpu.append(time.process_time() - c)
        wall.append(time.perf_counter() - w)
    return statistics.median(cpu), statistics.median(wall)


def children_timed(command, repeats):
    """Medians of (processor time, wall time) of a program's runs."""
    cpu, wall = [], []
    for _ in range(repeats):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        w = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall.append(time.perf_counter() - w)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return statistics.median(cpu), statistics.median(wall)


def library_times(library, matrix, method, repeats):
    """The library's times: {what: (processor, wall)}."""
    out = subprocess.run([library, matrix, method, str(repeats)], check=True, capture_output=True, text=True).stdout
    times = {}
    for line in out.splitlines():
        *what, cpu, wall = line.split()
        times[" ".join(what)] = (float(cpu), float(wall))
    return times


def load():
    return f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("matrix")
    parser.add_argument("--program")
    parser.add_argument("--library")
    parser.add_argument("--method", default="triangle")
    parser.add_argument("--repeats", type=int, default=5)
    arguments = parser.parse_args()
    repeats = arguments.repeats

    names, distances = tritree.read_matrix(arguments.matrix)
    array = distances.astype(np.float32)
    del distances
    print(f"{len(names)} taxa, method {arguments.method}, medians of {repeats}; {load()}")

    def build():
        tritree.build_tree(array, names, method=arguments.method)

    before = library_times(arguments.library, arguments.matrix, arguments.method, repeats) if arguments.library else None
    python = timed(build, repeats)
    after = library_times(arguments.library, arguments.matrix, arguments.method, repeats) if arguments.library else None
    print(f"build_tree, float32 array in memory: {python[0]:.3f} s processor, {python[1]:.3f} s wall")
    if before:
        for k, clock in enumerate(("processor", "wall")):
            library = statistics.mean([before["build"][k], after["build"][k]])
            print(f"  library's build of the matrix in memory ({clock}): {before['build'][k]:.3f} s before,"
                  f" {after['build'][k]:.3f} s after; build_tree {python[k] / library - 1:+.1%} of their mean")
        for what in ("from float32", "from float64", "float32 and build"):
            cpu = statistics.mean([before[what][0], after[what][0]])
            wall = statistics.mean([before[what][1], after[what][1]])
            print(f"  library, matrix {what}: {cpu:.3f} s processor, {wall:.3f} s wall")
    if arguments.program:
        program = children_timed([arguments.program, "--method", arguments.method, arguments.matrix], repeats)
        print(f"program, reading the file and building: {program[0]:.3f} s processor, {program[1]:.3f} s wall")

    second = array.copy()
    one = timed(lambda: [tritree.build_tree(a, names, method=arguments.method) for a in (array, second)], repeats)

    def two_threads():
        threads = [threading.Thread(target=tritree.build_tree, args=(a, names, arguments.method))
                   for a in (array, second)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    two = timed(two_threads, repeats)
    # On a loaded machine the second thread may find no free core: the
    # cores the process kept busy tell whether the builds ran at once.
    print(f"two matrices: one thread {one[1]:.3f} s wall, two threads {two[1]:.3f} s wall, throughput"
          f" x{one[1] / two[1]:.2f} ({two[0] / two[1]:.2f} cores busy; processor time {one[0]:.3f} s and"
          f" {two[0]:.3f} s)")
    print(f"end: {load()}")


if __name__ == "__main__":
    main()
