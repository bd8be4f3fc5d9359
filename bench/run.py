#!/usr/bin/env python3
"""Measures the command-line converter against `cat FILE > OUT`.

  run.py KESTROVA WORKDIR [ROUNDS]

For each corpus (made by make_corpus.py when missing) and for links on and
off, runs the converter and cat alternately, ROUNDS times each, and prints
the converter's throughput, the median ratio of its wall time to cat's, and
its peak resident memory. For scale it also times a plain read/write copy
(dd with 1 MiB blocks): cat may copy inside the kernel (copy_file_range),
which no program that reads its input can match.
"""
import os
import statistics
import subprocess
import sys
import time

CORPUS_MB = 200
TARGETS = {"japanese": 1.5, "english": 1.8}  # wall-time ratio, links on
MEMORY_TARGET_MIB = 8


def timed(argv, stdout_path, memory_path):
    """Wall time in seconds and peak resident memory in KiB of one run.

    The peak comes from GNU time: a child forked from this Python process
    would count Python's own pages in its peak.
    """
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory_path] + argv,
                       stdout=out, check=True)
        elapsed = time.perf_counter() - start
    with open(memory_path) as f:
        return elapsed, int(f.read().split()[-1])


def main():
    kestrova, workdir = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    os.makedirs(workdir, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    failed = False
    print(f"{'corpus':9} {'links':5} {'MB/s':>7} {'cat MB/s':>9} {'ratio':>6} "
          f"{'target':>6} {'dd MB/s':>8} {'vs dd':>6} {'peak MiB':>8}")
    for corpus, target in TARGETS.items():
        source = os.path.join(workdir, f"{corpus}.txt")
        if not os.path.exists(source):
            subprocess.run([sys.executable, os.path.join(here, "make_corpus.py"),
                            corpus, str(CORPUS_MB), source], check=True)
        size_mb = os.path.getsize(source) / 1e6
        page = os.path.join(workdir, f"{corpus}.html")
        copy = os.path.join(workdir, f"{corpus}.copy")
        memory = os.path.join(workdir, "peak.txt")
        dd = ["dd", f"if={source}", f"of={copy}", "bs=1M", "status=none"]
        for links in (True, False):
            argv = [kestrova, "-o", workdir, source] + ([] if links else ["--no-link"])
            ratios, dd_ratios, ours, cats, dds, peak = [], [], [], [], [], 0
            for _ in range(rounds):
                t_cat, _ = timed(["cat", source], copy, memory)
                t_ours, rss = timed(argv, os.devnull, memory)
                t_dd, _ = timed(dd, os.devnull, memory)
                ratios.append(t_ours / t_cat)
                dd_ratios.append(t_ours / t_dd)
                ours.append(t_ours)
                cats.append(t_cat)
                dds.append(t_dd)
                peak = max(peak, rss)
            ratio = statistics.median(ratios)
            peak_mib = peak / 1024
            shown_target = f"{target:.1f}" if links else "-"
            print(f"{corpus:9} {'on' if links else 'off':5} "
                  f"{size_mb / statistics.median(ours):7.0f} "
                  f"{size_mb / statistics.median(cats):9.0f} {ratio:6.2f} "
                  f"{shown_target:>6} {size_mb / statistics.median(dds):8.0f} "
                  f"{statistics.median(dd_ratios):6.2f} {peak_mib:8.1f}")
            if (links and ratio > target) or peak_mib >= MEMORY_TARGET_MIB:
                failed = True
        for path in (page, copy, memory):
            if os.path.exists(path):
                os.remove(path)
    print("targets met" if not failed else "TARGETS MISSED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
