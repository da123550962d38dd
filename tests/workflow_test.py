#!/usr/bin/env python3
"""The Snakemake workflow (workflow/) against tritree --replicates: on 12 taxa
and 20 replicates in shards of 6, the supported tree and the replicate trees
are byte for byte those of one tritree run, both when Snakemake runs the jobs
itself and when it submits them through its generic cluster mode (to
workflow/local-submit.sh). A replicate file that is not a matrix fails the
workflow. Where PHYLIP's seqboot and dnadist are installed, the workflow also
goes from an alignment to a supported tree.

  workflow_test.py --bin DIR --workflow DIR

Skipped (status 77) where snakemake is not installed."""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

PHYLIP = Path("/usr/lib/phylip/bin")


def tree_matrices(taxa, replicates, seed):
    """A main matrix and replicate matrices, as text: the path lengths of a
    random tree with noise. Replicate 5 knows no distance (no tree is built
    from it), replicate 10 knows none of T4's (its tree lacks T4)."""
    rng = random.Random(seed)
    names = [f"T{i + 1}" for i in range(taxa)]
    d = [[0.0] * taxa for _ in range(taxa)]
    clades, depth = [[i] for i in range(taxa)], [0.0] * taxa
    while len(clades) > 1:
        a, b = rng.sample(range(len(clades)), 2)
        la, lb = rng.uniform(0.05, 1), rng.uniform(0.05, 1)
        for i in clades[a]:
            for j in clades[b]:
                d[i][j] = d[j][i] = depth[i] + la + depth[j] + lb
        for i in clades[a]:
            depth[i] += la
        for j in clades[b]:
            depth[j] += lb
        clades = [c for k, c in enumerate(clades) if k not in (a, b)] + [clades[a] + clades[b]]

    def noisy(noise):
        m = [[0.0] * taxa for _ in range(taxa)]
        for i in range(taxa):
            for j in range(i):
                m[i][j] = m[j][i] = round(d[i][j] * (1 + rng.gauss(0, noise)), 4)
        return m

    def text(m):
        return f"{taxa}\n" + "".join(names[i] + " " + " ".join(f"{x:g}" for x in m[i]) + "\n" for i in range(taxa))

    reps = []
    for r in range(1, replicates + 1):
        m = noisy(0.15)
        if r == 5:
            m = [[0.0 if i == j else -1 for j in range(taxa)] for i in range(taxa)]
        if r == 10:
            for j in range(taxa):
                if j != 3:
                    m[3][j] = m[j][3] = -1
        reps.append(text(m))
    return text(noisy(0.05)), "".join(reps)


def alignment(sequences, sites, seed):
    """A PHYLIP alignment evolved down a balanced tree."""
    rng = random.Random(seed)

    def mutated(s, p):
        return [rng.choice("ACGT") if rng.random() < p else c for c in s]

    level = [[rng.choice("ACGT") for _ in range(sites)]]
    while len(level) < sequences:
        level = [mutated(s, 0.08) for s in level for _ in (0, 1)]
    lines = [f"{sequences} {sites}"] + [f"{'S' + str(i + 1):<10}{''.join(s)}" for i, s in enumerate(level)]
    return "\n".join(lines) + "\n"


class Test:
    def __init__(self, args, work):
        self.bin, self.workflow, self.work = Path(args.bin).resolve(), Path(args.workflow).resolve(), work
        self.failures = 0

    def check(self, name, condition, detail=""):
        if not condition:
            self.failures += 1
            print(f"FAIL {name}")
            if detail:
                print(detail[-3000:])

    def run(self, command, **kwargs):
        return subprocess.run(command, cwd=self.work, capture_output=True, text=True, **kwargs)

    def config(self, name, **values):
        values.setdefault("tritree", str(self.bin / "tritree"))
        values.setdefault("tritree_support", str(self.bin / "tritree-support"))
        path = self.work / f"{name}.yaml"
        path.write_text("".join(f"{key}: {value}\n" for key, value in values.items()))
        return path

    def snakemake(self, config, *extra, env=None):
        command = ["snakemake", "-s", str(self.workflow / "Snakefile"), "--configfile", str(config), "-q"]
        return self.run(command + list(extra), env=env, timeout=120)

    def tritree(self, *arguments):
        result = self.run([str(self.bin / "tritree"), *arguments])
        self.check(f"tritree {' '.join(arguments)}", result.returncode == 0, result.stderr)
        return result.stdout

    def same_file(self, name, path, expected, log):
        got = (self.work / path).read_text() if (self.work / path).exists() else None
        self.check(name, got == expected, f"expected:\n{expected}\ngot:\n{got}\n{log}")


def stop_jobs(jobs):
    """Ends the jobs of local-submit.sh that are still running."""
    if not jobs.is_dir():
        return
    for log in jobs.glob("*.log"):
        pid = int(log.stem)
        if not (jobs / f"{pid}.status").exists():
            try:
                os.killpg(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--workflow", required=True)
    args = parser.parse_args()
    if shutil.which("snakemake") is None:
        print("snakemake is not installed: skipped")
        return 77
    with tempfile.TemporaryDirectory() as directory:
        work = Path(directory)
        test = Test(args, work)
        main_text, reps_text = tree_matrices(12, 20, seed=3)
        (work / "main.txt").write_text(main_text)
        (work / "reps.txt").write_text(reps_text)
        expected = test.tritree("--replicates", "reps.txt", "--replicate-trees", "trees.nwk", "--failed-as", "-",
                                "--threads", "2", "main.txt")
        expected_trees = (work / "trees.nwk").read_text()
        expected_percent = test.tritree("--replicates", "reps.txt", "--percent", "main.txt")
        test.check("the replicates give a labelled tree", ")1:" in expected or ")0." in expected, expected)

        # Snakemake runs the jobs; the number of datasets is counted.
        config = test.config("local", matrix="main.txt", replicates="reps.txt", shard_size=6, threads=2,
                             outdir="local")
        result = test.snakemake(config, "--cores", "2")
        log = result.stdout + result.stderr
        test.check("local run", result.returncode == 0, log)
        test.same_file("local: supported tree", "local/supported.nwk", expected, log)
        test.same_file("local: replicate trees", "local/replicate_trees.nwk", expected_trees, log)
        shards = sorted(p.name for p in (work / "local/shards").glob("*.nwk"))
        test.check("local: shards", shards == ["1-6.nwk", "13-18.nwk", "19-20.nwk", "7-12.nwk"], str(shards))

        # Through the generic cluster mode, every job submitted to the local
        # stand-in; the number of datasets given, percentages asked for.
        jobs = work / "jobs"
        env = dict(os.environ, LOCAL_JOBS=str(jobs), CI="true")  # CI: status checks every second
        config = test.config("cluster", matrix="main.txt", replicates="reps.txt", shard_size=6, threads=1,
                             datasets=20, percent="true", outdir="cluster")
        try:
            result = test.snakemake(config, "--cluster", str(test.workflow / "local-submit.sh"),
                                    "--cluster-status", str(test.workflow / "local-status.sh"), "--jobs", "4",
                                    env=env)
        finally:
            stop_jobs(jobs)
        log = result.stdout + result.stderr
        test.check("cluster run", result.returncode == 0, log)
        test.same_file("cluster: supported tree", "cluster/supported.nwk", expected_percent, log)
        submitted = len(list(jobs.glob("*.status"))) if jobs.is_dir() else 0
        test.check("cluster: the jobs went through local-submit.sh", submitted >= 6, f"{submitted} jobs\n{log}")

        # A replicate that is not a matrix fails its shard, and the workflow.
        (work / "bad.txt").write_text(reps_text + "12\nT1 x\n")
        config = test.config("bad", matrix="main.txt", replicates="bad.txt", shard_size=6, datasets=21,
                             outdir="bad")
        result = test.snakemake(config, "--cores", "2")
        test.check("bad replicates: the workflow fails", result.returncode != 0 and
                   not (work / "bad/supported.nwk").exists(), result.stdout + result.stderr)

        # A shard's file left from a job stopped before it was moved into
        # place is never taken for the shard's result: here tritree writes
        # nothing for 21-24, past the 20 datasets there are.
        (work / "stale/shards").mkdir(parents=True)
        (work / "stale/shards/21-24.nwk.part").write_text("-\n" * 4)
        config = test.config("stale", matrix="main.txt", replicates="reps.txt", shard_size=4, datasets=24,
                             outdir="stale")
        result = test.snakemake(config, "--cores", "2")
        test.check("stale shard: the workflow fails", result.returncode != 0 and
                   not (work / "stale/supported.nwk").exists(), result.stdout + result.stderr)

        # From an alignment, through seqboot and dnadist.
        if all((PHYLIP / p).exists() or shutil.which(p) for p in ("seqboot", "dnadist")):
            (work / "aln.phy").write_text(alignment(8, 200, seed=5))
            config = test.config("alignment", alignment="aln.phy", bootstrap_replicates=10, seed=13,
                                 shard_size=4, outdir="aln")
            result = test.snakemake(config, "--cores", "2")
            log = result.stdout + result.stderr
            test.check("alignment run", result.returncode == 0, log)
            if result.returncode == 0:
                trees = test.tritree("--format", "strict", "--datasets", "all", "aln/alignment/replicates.dist")
                test.check("alignment: 10 replicate matrices", trees.count("\n") == 10, trees)
                expected = test.tritree("--format", "strict", "--replicates", "aln/alignment/replicates.dist",
                                        "aln/alignment/main.dist")
                test.same_file("alignment: supported tree", "aln/supported.nwk", expected, log)
        else:
            print("PHYLIP's seqboot and dnadist are not installed: the alignment is not tried")
        return 1 if test.failures else 0


if __name__ == "__main__":
    sys.exit(main())
