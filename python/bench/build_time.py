"""Times the Python module against the library and the program on one
matrix file:

    python3 build_time.py MATRIX-FILE [--program tritree]
        [--library tritree_library_build_time] [--method triangle]

- build_tree on the matrix as a float32 array already in memory, against
  the library's build of the same matrix (tritree_library_build_time,
  built with -DTRITREE_PYTHON=ON), both in processor time, and the
  program's whole run on the file (wall time);
- two threads building two such matrices at once, against one thread
  building them one after the other.

Each time is the median of three.
"""

import argparse
import os
import statistics
import subprocess
import threading
import time

import numpy as np

import tritree


def median_seconds(run, repeats=3, clock=time.perf_counter):
    times = []
    for _ in range(repeats):
        start = clock()
        run()
        times.append(clock() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("matrix")
    parser.add_argument("--program")
    parser.add_argument("--library")
    parser.add_argument("--method", default="triangle")
    arguments = parser.parse_args()

    names, distances = tritree.read_matrix(arguments.matrix)
    array = distances.astype(np.float32)
    del distances
    print(f"{len(names)} taxa, method {arguments.method}")

    # Processor time, as the library's is measured: steadier on a busy machine.
    python = median_seconds(lambda: tritree.build_tree(array, names, method=arguments.method),
                            clock=time.process_time)
    print(f"build_tree, float32 array in memory: {python:.3f} s of processor time")
    if arguments.library:
        lines = subprocess.run(
            [arguments.library, arguments.matrix, arguments.method], check=True, capture_output=True, text=True
        ).stdout.split("\n")
        library = float(next(line for line in lines if line.startswith("build")).split()[1])
        conversion = float(next(line for line in lines if line.startswith("from array")).split()[2])
        print(f"library's build of the matrix in memory: {library:.3f} s ({python / library - 1:+.1%});"
              f" the matrix from a float32 array: {conversion:.3f} s ({conversion / library:.1%} of the build)")
    if arguments.program:
        program = median_seconds(
            lambda: subprocess.run(
                [arguments.program, "--method", arguments.method, arguments.matrix],
                check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            )
        )
        print(f"program, reading the file and building: {program:.3f} s")

    second = array.copy()
    one = median_seconds(lambda: [tritree.build_tree(a, names, method=arguments.method) for a in (array, second)])

    def two_threads():
        threads = [threading.Thread(target=tritree.build_tree, args=(a, names, arguments.method))
                   for a in (array, second)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    two = median_seconds(two_threads)
    # On a loaded machine the second thread may find no free core: the
    # cores the process kept busy tell whether the builds ran at once.
    cpu, wall = time.process_time(), time.perf_counter()
    two_threads()
    cores = (time.process_time() - cpu) / (time.perf_counter() - wall)
    print(f"two matrices: one thread {one:.3f} s, two threads {two:.3f} s, throughput x{one / two:.2f}"
          f" ({cores:.2f} cores busy; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores)")


if __name__ == "__main__":
    main()
