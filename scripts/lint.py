#!/usr/bin/python3
"""Runs clang-tidy (Debian 12's clang-tidy 14, the checks of .clang-tidy) over the project's own
sources as the clang builds compile them, and fails on any finding.

Usage: scripts/lint.py JOBS BUILD_DIR...

Each BUILD_DIR holds a compile database (CMAKE_EXPORT_COMPILE_COMMANDS). Checked are the files
that git has (tracked, or new and not ignored): never the build's generated files (Qt's moc, uic
and resources), nor the fuzz corpora, which are no sources. A file that the builds compile more
than once (for several targets) is checked once, with its first compile command; the headers of
the project are checked where the sources include them, each finding printed once.
"""

import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIDY = "clang-tidy-14"
# clang-tidy's first line of a finding: path:line:column: warning|error: text [check]
FINDING = re.compile(r"^(.+):(\d+):(\d+): (warning|error): ")


def project_files(root):
    listed = subprocess.run(
        ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.decode().split("\0")
    return {os.path.join(root, name) for name in listed if name}


def regex_literal(text):
    """text as a literal in the POSIX extended expressions of clang-tidy's --header-filter."""
    return re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", text)


def checked_commands(build_dirs, files):
    """The first compile command of each project source in the databases, in their order."""
    commands = {}
    for build_dir in build_dirs:
        with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as database:
            for entry in json.load(database):
                path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
                if path in files:
                    commands.setdefault(path, dict(entry, file=path))
    return list(commands.values())


def findings_of(output):
    """clang-tidy's output cut into findings: each from its first line to the next one's."""
    findings, lines = [], []
    for line in output.splitlines():
        if FINDING.match(line):
            if lines:
                findings.append("\n".join(lines))
            lines = [line]
        elif lines:
            lines.append(line)
    if lines:
        findings.append("\n".join(lines))
    return findings


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: scripts/lint.py JOBS BUILD_DIR...")
    if shutil.which(TIDY) is None:
        sys.exit(f"lint: {TIDY} is missing (scripts/install-deps.sh)")
    jobs = int(sys.argv[1])
    build_dirs = [os.path.abspath(d) for d in sys.argv[2:]]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = project_files(root)
    commands = checked_commands(build_dirs, files)
    if not commands:
        sys.exit("lint: no source of the project in the compile databases of " +
                 ", ".join(build_dirs))
    # Headers of the project's folders only: the build folders' generated ones lie beside them.
    folders = sorted({os.path.relpath(f, root).split(os.sep)[0] for f in files
                      if f.endswith(".h") and os.sep in os.path.relpath(f, root)})
    header_filter = "^" + regex_literal(root) + "/(" + "|".join(map(regex_literal, folders)) + ")/"

    with tempfile.TemporaryDirectory() as database_dir:
        with open(os.path.join(database_dir, "compile_commands.json"), "w",
                  encoding="utf-8") as database:
            json.dump(commands, database)

        def tidy(command):
            result = subprocess.run(
                [TIDY, "-p", database_dir, "--quiet", "--header-filter=" + header_filter,
                 command["file"]], cwd=root, capture_output=True, text=True)
            return command["file"], result.returncode, result.stdout, result.stderr

        print(f"lint: {TIDY} over {len(commands)} sources, {jobs} at a time", flush=True)
        seen, failed = set(), []
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for path, code, stdout, stderr in pool.map(tidy, commands):
                found = findings_of(stdout)
                for finding in found:
                    if finding.splitlines()[0] not in seen:
                        seen.add(finding.splitlines()[0])
                        print(finding, flush=True)
                if code != 0 and not found:
                    # No finding, yet clang-tidy failed: a file it could not compile, say.
                    print(f"lint: {TIDY} failed on {path} (exit {code}):\n{stdout}{stderr}",
                          flush=True)
                    failed.append(path)

    print(f"lint: {len(seen)} finding(s), {len(failed)} source(s) not checked")
    return 1 if seen or failed else 0


if __name__ == "__main__":
    sys.exit(main())
