#!/usr/bin/env python3
"""Times two builds of the converter against each other, alternating.

  compare.py A B WORKDIR [ROUNDS] [--a-args ARGS] [--b-args ARGS]

A and B are converter executables (say, the previous build and this one).
For each large corpus of run.py and each link setting, and for the batch of
small files, every round runs A and B once each, in an order that swaps
from round to round, so that a change in the machine's load meets both.
--b-args gives B further options (say, "--link-style=inline" to price a
choice against the default), --a-args A (say, the style that an older A
has to be asked for). Standard error goes to a file, so that no
progress line is drawn and both sides write alike. It prints the median of
each side's times and the median of the per-round ratios B/A.
"""
import os
import statistics
import sys

import run


def paired(commands, rounds, before_each, memory, cwd=None):
    """Median times of the two commands and the median per-round ratio."""
    times = ([], [])
    for round_ in range(rounds):
        order = (0, 1) if round_ % 2 == 0 else (1, 0)
        for side in order:
            before_each()
            elapsed, _ = run.timed(commands[side], memory, stderr_path=os.devnull, cwd=cwd)
            times[side].append(elapsed)
    ratio = statistics.median(b / a for a, b in zip(*times))
    return statistics.median(times[0]), statistics.median(times[1]), ratio


def main():
    args = sys.argv[1:]
    extra = {}
    for flag in ("--a-args", "--b-args"):
        extra[flag] = []
        if flag in args:
            at = args.index(flag)
            extra[flag] = args[at + 1].split()
            del args[at:at + 2]
    a_args, b_args = extra["--a-args"], extra["--b-args"]
    a, b, workdir = (os.path.abspath(path) for path in args[:3])
    rounds = int(args[3]) if len(args) > 3 else 11
    os.makedirs(workdir, exist_ok=True)
    memory = os.path.join(workdir, "peak.txt")
    print(f"in {workdir}, {rounds} rounds; B/A, A with {a_args or 'no further options'}, "
          f"B with {b_args or 'no further options'}")
    print(f"{'case':24} {'A s':>7} {'B s':>7} {'B/A':>6}")
    for corpus in run.CORPORA:
        source = os.path.join(workdir, f"{corpus}.txt")
        if not os.path.exists(source):
            run.make_corpus(corpus, run.CORPUS_MB, source)
        page = os.path.join(workdir, f"{corpus}.html")
        for links, options, _ in run.LINK_SETTINGS:
            commands = ([a, "-o", workdir, source] + options + a_args,
                        [b, "-o", workdir, source] + options + b_args)
            a_s, b_s, ratio = paired(commands, rounds, lambda: run.remove(page), memory)
            case = f"{corpus}, links {links}"
            print(f"{case:24} {a_s:7.3f} {b_s:7.3f} {ratio:6.3f}", flush=True)
        run.remove(page)
    folder, names = run.small_corpus(workdir, run.SMALL_FILES)
    out = os.path.join(folder, "out")

    def fresh_out():
        run.remove(out)
        os.mkdir(out)

    commands = ([a, "-o", "out"] + names + a_args, [b, "-o", "out"] + names + b_args)
    a_s, b_s, ratio = paired(commands, rounds, fresh_out, memory, cwd=folder)
    print(f"{f'{len(names)} small files':24} {a_s:7.3f} {b_s:7.3f} {ratio:6.3f}", flush=True)
    run.remove(out)
    run.remove(memory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
