#!/usr/bin/python3
"""The Windows build's locks against a native Linux program's, under wine, on one table.

wine maps LockFileEx onto the host's fcntl locks, so a Windows program under wine and a Linux
program sharing a table see each other's Clipper locks. Checked here in both directions:
  1. a native process holding the Clipper lock of a record stops the Windows build's run
     (vellamor.com) at that record: the records before it are rewritten, that one and those
     after it are not; once released, a second run rewrites the rest;
  2. a native process holding the run lock (byte 6,000,000,000) refuses the Windows build's run;
  3. the Windows build's record lock and run lock (the engine's test binary as helper) refuse a
     native process those bytes, and it gets them once the Windows program lets go.
The table is read back with Debian's dbfread. Usage: windows-lock-interplay.py BUILD_WINDOWS
(the build folder of make windows; its wine-run.sh starts the Windows programs)."""
import fcntl
import os
import struct
import subprocess
import sys
import tempfile

import dbfread

LOCK_BASE = 1_000_000_000
RUN_LOCK = 6_000_000_000
OLD, NEW = "C:\\Daten\\Büro", "D:\\Ablage\\Büro"
MATCHING = [1, 2, 6, 12]  # the demo table's records whose path holds OLD

build = os.path.abspath(sys.argv[1])
wine_run = os.path.join(build, "wine-run.sh")
checks = []


def check(ok, what):
    print(("ok      " if ok else "FEHLER  ") + what)
    checks.append(ok)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def lock(fd, offset, length=1):
    """Takes an open-file-description write lock without waiting; False when refused."""
    request = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, offset, length, 0)
    try:
        fcntl.fcntl(fd, fcntl.F_OFD_SETLK, request)
        return True
    except BlockingIOError:
        return False


def unlock(fd, offset, length=1):
    request = struct.pack("hhqqi4x", fcntl.F_UNLCK, os.SEEK_SET, offset, length, 0)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, request)


def paths(table):
    return [record["DATEI"] for record in dbfread.DBF(table, encoding="cp850", load=True)]


def run(directory, log):
    return subprocess.run([wine_run, os.path.join(build, "bin", "vellamor.com"),
                           "--verzeichnis", windows_path(directory), "--alt", OLD, "--neu", NEW,
                           "--protokoll", windows_path(log)],
                          capture_output=True, text=True, encoding="utf-8")


def helper(command, table, argument):
    """The Windows engine's test binary holding a lock until its standard input closes."""
    process = subprocess.Popen([wine_run, os.path.join(build, "bin", "engine_tests.exe"),
                                "--helper", command, windows_path(table), argument],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    return process, process.stdout.readline().strip()


with tempfile.TemporaryDirectory() as work:
    subprocess.run([wine_run, os.path.join(build, "bin", "make_demo_table.exe"),
                    windows_path(work)], check=True, capture_output=True)
    table = os.path.join(work, "vellamor.dbf")
    before = paths(table)
    fd = os.open(table, os.O_RDWR)

    # 1. A native record lock stops the run at that record.
    check(lock(fd, LOCK_BASE + 6), "natives Programm sperrt Satz 6")
    stopped = run(work, os.path.join(work, "lauf1.csv"))
    after = paths(table)
    check(stopped.returncode == 1, "der Lauf der Windows-Fassung endet mit 1 (war %d: %s)"
          % (stopped.returncode, stopped.stderr.strip()))
    check(all(after[n - 1] == before[n - 1].replace(OLD, NEW, 1) for n in (1, 2)),
          "Sätze 1 und 2 vor der Sperre sind umgeschrieben")
    check(after[5] == before[5] and after[11] == before[11],
          "Satz 6 (gesperrt) und Satz 12 danach sind unverändert")
    unlock(fd, LOCK_BASE + 6)
    finished = run(work, os.path.join(work, "lauf2.csv"))
    after = paths(table)
    check(finished.returncode == 0, "nach der Freigabe endet ein zweiter Lauf mit 0 (%s)"
          % finished.stderr.strip())
    check(all(after[n - 1] == before[n - 1].replace(OLD, NEW, 1) for n in MATCHING),
          "alle vier passenden Sätze sind nun umgeschrieben")

    # 2. A native run lock refuses the Windows build's run.
    check(lock(fd, RUN_LOCK), "natives Programm hält die Laufsperre (6.000.000.000)")
    refused = run(work, os.path.join(work, "lauf3.csv"))
    # Windows names no lock's holder: the refusal says another run or program holds the table.
    check(refused.returncode == 1 and "anderen Lauf oder Programm" in refused.stderr,
          "der Lauf der Windows-Fassung wird abgelehnt (%s)" % refused.stderr.strip())
    unlock(fd, RUN_LOCK)

    # 3. The Windows build's record and run locks refuse a native process.
    for command, argument, offset, what in (
            ("hold-record", "3", LOCK_BASE + 3, "die Satzsperre von Satz 3"),
            ("hold-run", "0", RUN_LOCK, "die Laufsperre")):
        holder, answer = helper(command, table, argument)
        check(answer == "0", "die Windows-Fassung hält %s (Antwort %r)" % (what, answer))
        check(not lock(fd, offset), "ein natives Programm bekommt %s nicht" % what)
        check(lock(fd, LOCK_BASE + 4), "ein natives Programm bekommt Satz 4")
        unlock(fd, LOCK_BASE + 4)
        holder.stdin.close()
        holder.wait(timeout=30)
        check(lock(fd, offset), "nach dem Ende der Windows-Fassung bekommt es %s" % what)
        unlock(fd, offset)
    os.close(fd)

print("%d passed, %d failed" % (checks.count(True), checks.count(False)))
sys.exit(0 if all(checks) else 1)
