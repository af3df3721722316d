#!/usr/bin/env python3
"""Keeps the README's quoted demo equal to what `make demo` prints.

Usage: check_readme_demo.py README BUILD

Runs tools/demo.sh on BUILD's programs in a scratch folder, then takes the
README's quote of it: the code block whose first line is "$ mipscan ...".
Each "$ command" there must be a run of the demo ("=== command ===", in the
same order), and its quoted lines must be that run's output: "..." leaves out
lines; the lines between two "..." stand together, in order; lines before the
first "..." start the output, lines after the last one end it.
"""
import os
import subprocess
import sys
import tempfile


def quoted_runs(readme):
    """The (command, lines) of the README's quote of the demo."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    start = next((i for i, line in enumerate(lines) if line.startswith("    $ mipscan ")), None)
    if start is None:
        sys.exit(f"{readme}: no quoted demo (a code block that begins with \"$ mipscan\")")
    runs = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        text = line[4:]
        if text.startswith("$ "):
            runs.append((text[2:], []))
        else:
            runs[-1][1].append(text)
    # The blank lines before the paragraph after the block are not quoted.
    while runs and runs[-1][1] and runs[-1][1][-1] == "":
        runs[-1][1].pop()
    return runs


def demo_runs(build):
    """The (command, output lines) of each run of the demo."""
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as scratch:
        done = subprocess.run([os.path.join(source, "tools", "demo.sh"), build, os.path.join(scratch, "demo")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                              encoding="utf-8", check=False)
    if done.returncode != 0:
        sys.exit(f"tools/demo.sh failed with status {done.returncode}:\n{done.stdout}")
    runs = []
    for line in done.stdout.split("\n"):
        if line.startswith("=== ") and line.endswith(" ==="):
            runs.append((line[4:-4], []))
        elif runs:
            runs[-1][1].append(line)
    for _, output in runs:
        while output and output[-1] == "":
            output.pop()
    return runs


def at(output, chunk, start):
    """The first index from `start` where `chunk` stands in `output`, or -1."""
    for i in range(start, len(output) - len(chunk) + 1):
        if output[i:i + len(chunk)] == chunk:
            return i
    return -1


def differences(quote, output):
    """What of the quoted lines the output does not hold, as a list of texts."""
    chunks = [[]]
    for line in quote:
        if line == "...":
            chunks.append([])
        else:
            chunks[-1].append(line)
    found = []
    if chunks[0] != output[:len(chunks[0])]:
        found.append("it begins otherwise: " + repr(chunks[0]))
    if len(chunks) > 1 and chunks[-1] and chunks[-1] != output[len(output) - len(chunks[-1]):]:
        found.append("it ends otherwise: " + repr(chunks[-1]))
    position = len(chunks[0])
    for chunk in chunks[1:]:
        where = at(output, chunk, position)
        if where < 0:
            found.append("these lines are not there (together, in this order): " + repr(chunk))
        else:
            position = where + len(chunk)
    return found


def main():
    readme, build = sys.argv[1], os.path.abspath(sys.argv[2])
    demo = demo_runs(build)
    status = 0
    next_run = 0
    for command, quote in quoted_runs(readme):
        index = next((i for i in range(next_run, len(demo)) if demo[i][0] == command), None)
        if index is None:
            print(f"{readme}: \"$ {command}\" is no run of the demo (in this order)", file=sys.stderr)
            status = 1
            continue
        next_run = index + 1
        for problem in differences(quote, demo[index][1]):
            print(f"{readme}: the quoted output of \"$ {command}\": {problem}", file=sys.stderr)
            print("  the demo prints:\n" + "\n".join("    " + line for line in demo[index][1]), file=sys.stderr)
            status = 1
    if status == 0:
        print(f"{readme}: the quoted demo is what tools/demo.sh prints")
    return status


if __name__ == "__main__":
    sys.exit(main())
