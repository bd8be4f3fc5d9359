#!/usr/bin/env python3
"""Measures the command-line converter against the floor.

  run.py KESTROVA FLOOR WORKDIR [ROUNDS] [--many-small-files]

The floor (floor.cpp) reads the source in 1 MiB blocks, its own whatever
the converter reads in, and writes a file as large as the converter's page
without looking at a byte: no converter can take less. For each large
corpus (made by make_corpus.py when missing) and each link setting (after:
--link-style=after; inline, the default, named too; off: --no-link), each
round runs the converter, the floor and, for reference, `cat FILE > OUT`
(which may copy inside the kernel, so it is no bound), in an order that
rotates from round to round. Every output is deleted before its command
starts, outside the timing. It prints the MB/s of each, the median of the
per-round ratios converter/floor and the converter's peak resident memory.

Then the batch case: many small files converted by one command with
relative names, against `cp` of the same files, alternating: 10,000 of
them, and with --many-small-files 100,000 too, where only the memory has a
target (the record of written pages grows with the files).
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

CORPUS_MB = 200
CORPORA = ("japanese", "english", "lines")
# The link settings, with their converter options and targets (converter/floor).
LINK_SETTINGS = (("after", ["--link-style=after"], 1.4), ("inline", ["--link-style=inline"], 1.4),
                 ("off", ["--no-link"], 1.2))
MEMORY_TARGET_MIB = 8
SMALL_FILES = 10000
SMALL_TARGET = 1.2  # converter/cp
MANY_SMALL_FILES = 100000


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def timed(argv, memory_path, stdout_path=None, cwd=None, stderr_path=None):
    """Wall time in seconds and peak resident memory in KiB of one run.

    The peak comes from GNU time: a child forked from this Python process
    would count Python's own pages in its peak. Every command goes through
    it, so that each carries the same overhead.
    """
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    err = open(stderr_path, "wb") if stderr_path else None
    try:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory_path] + argv,
                       stdout=out, stderr=err, check=True, cwd=cwd)
        elapsed = time.perf_counter() - start
    finally:
        if stdout_path:
            out.close()
        if err:
            err.close()
    with open(memory_path) as f:
        return elapsed, int(f.read().split()[-1])


def make_corpus(kind, amount, path):
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "make_corpus.py"),
                    kind, str(amount), path], check=True)


def bench_large(kestrova, floor, workdir, rounds):
    """Prints one line per corpus and link setting; True if all targets met."""
    met = True
    memory = os.path.join(workdir, "peak.txt")
    print(f"{'corpus':9} {'links':6} {'MB/s':>6} {'floor':>6} {'cat':>6} "
          f"{'ratio':>6} {'target':>6} {'peak MiB':>8}")
    for corpus in CORPORA:
        source = os.path.join(workdir, f"{corpus}.txt")
        if not os.path.exists(source):
            make_corpus(corpus, CORPUS_MB, source)
        size_mb = os.path.getsize(source) / 1e6
        page = os.path.join(workdir, f"{corpus}.html")
        floor_out = os.path.join(workdir, f"{corpus}.floor")
        copy = os.path.join(workdir, f"{corpus}.copy")
        for links, options, target in LINK_SETTINGS:
            argv = [kestrova, "-o", workdir, source] + options
            # A first run gives the page's size and warms the cache.
            remove(page)
            subprocess.run(argv, check=True)
            page_size = os.path.getsize(page)
            commands = {
                "ours": (argv, page, None),
                "floor": ([floor, source, floor_out, str(page_size)], floor_out, None),
                "cat": (["cat", source], copy, copy),
            }
            order = list(commands)
            times = {name: [] for name in commands}
            peak = 0
            for round_ in range(rounds):
                for name in order[round_ % 3:] + order[:round_ % 3]:
                    command, output, stdout_path = commands[name]
                    remove(output)
                    elapsed, rss = timed(command, memory, stdout_path)
                    times[name].append(elapsed)
                    if name == "ours":
                        peak = max(peak, rss)
            ratio = statistics.median(
                ours / floor_ for ours, floor_ in zip(times["ours"], times["floor"]))
            peak_mib = peak / 1024
            mbs = {name: size_mb / statistics.median(t) for name, t in times.items()}
            print(f"{corpus:9} {links:6} {mbs['ours']:6.0f} "
                  f"{mbs['floor']:6.0f} {mbs['cat']:6.0f} {ratio:6.2f} "
                  f"{target:6.1f} {peak_mib:8.1f}", flush=True)
            met = met and ratio <= target and peak_mib < MEMORY_TARGET_MIB
            for path in (page, floor_out, copy):
                remove(path)
    remove(memory)
    return met


def small_corpus(workdir, count):
    """The folder of count small files, made when missing, and their names
    relative to it."""
    folder = os.path.join(workdir, f"small-{count}")
    if not os.path.isdir(os.path.join(folder, "src")):
        make_corpus("small", count, os.path.join(folder, "src"))
    names = sorted(os.path.join("src", name)
                   for name in os.listdir(os.path.join(folder, "src")))
    allow_command_line(names)
    return folder, names


def allow_command_line(arguments):
    """Raises the stack limit, a quarter of which bounds the command lines
    of the commands started from here, where arguments need it."""
    need = 8 * sum(len(argument) + 1 + 8 for argument in arguments)
    soft, hard = resource.getrlimit(resource.RLIMIT_STACK)
    if soft != resource.RLIM_INFINITY and soft < need:
        resource.setrlimit(resource.RLIMIT_STACK,
                           (need if hard == resource.RLIM_INFINITY else min(need, hard), hard))


def bench_small(kestrova, workdir, rounds, count, time_target):
    """Prints the batch line; True if its targets are met (time_target
    None: the memory's only)."""
    folder, names = small_corpus(workdir, count)
    out = os.path.join(folder, "out")
    memory = os.path.join(workdir, "peak.txt")
    commands = {
        "ours": [kestrova, "-o", "out"] + names,
        "cp": ["cp"] + names + ["out/"],
    }
    times = {name: [] for name in commands}
    peak = 0
    for round_ in range(rounds):
        for name in (("ours", "cp") if round_ % 2 == 0 else ("cp", "ours")):
            remove(out)
            os.mkdir(out)
            elapsed, rss = timed(commands[name], memory, cwd=folder)
            times[name].append(elapsed)
            if name == "ours":
                peak = max(peak, rss)
    ratio = statistics.median(o / c for o, c in zip(times["ours"], times["cp"]))
    target = f"target {time_target:.1f}" if time_target else "no target"
    print(f"{len(names)} small files: {statistics.median(times['ours']):.2f} s, "
          f"cp {statistics.median(times['cp']):.2f} s, ratio {ratio:.2f} "
          f"({target}), peak {peak / 1024:.1f} MiB", flush=True)
    remove(out)
    remove(memory)
    return (time_target is None or ratio <= time_target) and peak / 1024 < MEMORY_TARGET_MIB


def main():
    args = sys.argv[1:]
    many = "--many-small-files" in args
    if many:
        args.remove("--many-small-files")
    kestrova, floor, workdir = (os.path.abspath(path) for path in args[:3])
    rounds = int(args[3]) if len(args) > 3 else 7
    os.makedirs(workdir, exist_ok=True)
    print(f"in {workdir}, {rounds} rounds")
    met = bench_large(kestrova, floor, workdir, rounds)
    met = bench_small(kestrova, workdir, rounds, SMALL_FILES, SMALL_TARGET) and met
    if many:
        met = bench_small(kestrova, workdir, rounds, MANY_SMALL_FILES, None) and met
    print("targets met" if met else "TARGETS MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
