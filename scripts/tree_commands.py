"""What scripts/check-clang and scripts/check-tidy share: the tree's own entries of a
build folder's compile_commands.json, the pinned clang tools, and running a tool
over many files in parallel."""

import concurrent.futures
import json
import os
import resource
import shutil
import subprocess
import sys
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
# The folders whose sources are checked; the build's generated files are not.
FOLDERS = ("src", "tests", "bench", "packaging")
# Debian 12's clang tools. Another major version has other warnings and checks,
# and could fail a tree that is clean for this one.
CLANG_MAJOR = 14


def find_tool(name):
    """The path of the clang tool `name` of CLANG_MAJOR; exits when there is none."""
    for candidate in (f"{name}-{CLANG_MAJOR}", name):
        path = shutil.which(candidate)
        if not path:
            continue
        run = subprocess.run([path, "--version"], capture_output=True, text=True)
        if f"version {CLANG_MAJOR}." in run.stdout:
            return path
    sys.exit(f"{name} {CLANG_MAJOR} was not found; run scripts/install-deps.")


def load(build_dir):
    """The compile commands of the tree's own sources, by absolute file path."""
    path = os.path.join(build_dir, "compile_commands.json")
    if not os.path.exists(path):
        sys.exit(f"{path} is missing; configure {build_dir} with CMake first.")
    with open(path) as f:
        database = json.load(f)
    folders = [os.path.join(ROOT, f) + os.sep for f in FOLDERS]
    entries = {}
    for entry in database:
        file = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if any(file.startswith(f) for f in folders):
            entries[file] = entry
    if not entries:
        sys.exit(f"{path} lists no source of the tree.")
    return entries


def under(files, paths):
    """The files that are, or lie under, one of `paths`."""
    wanted = [os.path.realpath(p) for p in paths]
    return [f for f in files if any(f == w or f.startswith(w + os.sep) for w in wanted)]


def run_all(commands, jobs):
    """Runs (file, argv, cwd) triples, `jobs` at a time, in the order given.
    Yields (file, return code, stdout, stderr) as each one's turn comes."""

    def run(item):
        file, argv, cwd = item
        done = subprocess.run(argv, cwd=cwd, capture_output=True, text=True)
        return file, done.returncode, done.stdout, done.stderr

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        yield from pool.map(run, commands)


class Clock:
    """Wall and processor seconds since it was made (the processors of the
    finished children, which is where the work happens)."""

    def __init__(self):
        self.wall = time.monotonic()
        self.cpu = self._children()

    @staticmethod
    def _children():
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        return usage.ru_utime + usage.ru_stime

    def __str__(self):
        return f"{time.monotonic() - self.wall:.0f} s, {self._children() - self.cpu:.0f} processor-s"


def diagnostics(output, limit=10):
    """The first errors and warnings of a tool's output, without the notes and
    the source lines under them that can run to thousands of lines."""
    lines = [line for line in output.splitlines() if ": error: " in line or ": warning: " in line]
    more = f"... and {len(lines) - limit} more\n" if len(lines) > limit else ""
    return "".join(line + "\n" for line in lines[:limit]) + more


def relative(file):
    return os.path.relpath(file, ROOT)
