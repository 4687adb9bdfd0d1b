#!/usr/bin/env python3
"""Start-up time and memory of the launcher beside a bare WebKitGTK window.

Both load the same login page of the development site. When the build placed
Ruffle, the launcher runs as two copies in folders of their own, one with
Ruffle's folder beside it and one without, to show the Flash player's price.
For each program, run alternately RUNS times with a fresh TMPDIR and HOME:
  - time from just before the process starts to the login page's document
    complete (the launcher's log line "login DownloadOk[4,"; the bare window's
    "document-complete" on its output), polled every 5 ms;
  - the peak PSS of the whole process tree (the program and WebKit's network
    and web processes; PSS counts shared pages once), sampled every 50 ms
    from the start until 3 s after the document completed.
Both also note their start-up's phases (LAUNCHER_STARTUP_TRACE: steady clock
milliseconds, the clock of time.monotonic here); the medians of each phase
from the process's start are printed beside each other.
Needs a display (the bench script runs it under xvfb-run) and the development
site on 127.0.0.1:18090, which it starts when none answers.

usage: launcher_startup.py <bin folder> [runs]
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

PAGE = "http://127.0.0.1:18090/mini/login.html?"
SETTLE_S = 3.0
TIMEOUT_S = 60.0


def site_up():
    try:
        urllib.request.urlopen(PAGE, timeout=1).read()
        return True
    except OSError:
        return False


def children_map():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def tree_pss_kb(root):
    kids = children_map()
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(kids.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def read_trace(path, start):
    """The phases the program noted, in ms from its start."""
    phases = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                stamp, _, phase = line.strip().partition(" ")
                phases.setdefault(phase, float(stamp) - start * 1000.0)
    except OSError:
        pass
    return phases


def log_tail(folder, lines=15):
    """The end of the launcher's log in folder, to show why a run failed."""
    path = os.path.join(folder, "aa_updateself_orvuzqx_log.txt")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "\n" + "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def measure(command, done_when, env):
    """Runs one program; returns (ms to document complete, peak PSS in MB, phases)."""
    trace = os.path.join(env["TMPDIR"], "startup-trace.txt")
    env = dict(env, LAUNCHER_STARTUP_TRACE=trace)
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    finished = threading.Event()
    threading.Thread(target=done_when, args=(proc, finished), daemon=True).start()
    complete_at = None
    peak = 0
    last_sample = 0.0
    try:
        while True:
            now = time.monotonic()
            if complete_at is None and finished.is_set():
                complete_at = now
            if now - last_sample >= 0.05:
                peak = max(peak, tree_pss_kb(proc.pid))
                last_sample = now
            if complete_at is not None and now - complete_at >= SETTLE_S:
                break
            if now - start > TIMEOUT_S or proc.poll() is not None:
                status = "still running" if proc.poll() is None else f"exit status {proc.returncode}"
                raise RuntimeError(f"{command[0]} did not finish loading the page ({status})"
                                   + log_tail(env["TMPDIR"]))
            time.sleep(0.005)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return (complete_at - start) * 1000.0, peak / 1024.0, read_trace(trace, start)


def fresh_env(scratch):
    env = dict(os.environ)
    for key in ("TMPDIR", "HOME"):
        path = os.path.join(scratch, key.lower())
        os.makedirs(path, exist_ok=True)
        env[key] = path
    env["XDG_CONFIG_HOME"] = os.path.join(env["HOME"], ".config")
    env["XDG_CACHE_HOME"] = os.path.join(env["HOME"], ".cache")
    return env


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    site = None
    if not site_up():
        site = subprocess.Popen([os.path.join(bin_dir, "devsite")], stdout=subprocess.DEVNULL)
        for _ in range(100):
            if site_up():
                break
            time.sleep(0.05)
    results = {"bare WebKitGTK window": [], "launcher": []}
    launchers = {"launcher": os.path.join(bin_dir, "launcher")}
    # With Ruffle placed, the same launcher with and without it: two copies
    # side by side in folders of their own, one with a link to Ruffle's
    # folder, taking turns at going first.
    apart = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
    ruffle = os.path.join(bin_dir, "ruffle")
    if os.path.isfile(os.path.join(ruffle, "ruffle.js")):
        results["launcher without Ruffle"] = []
        for name, folder in (("launcher", "with"), ("launcher without Ruffle", "without")):
            os.makedirs(os.path.join(apart.name, folder))
            launchers[name] = shutil.copy2(os.path.join(bin_dir, "launcher"),
                                           os.path.join(apart.name, folder))
        os.symlink(os.path.abspath(ruffle), os.path.join(apart.name, "with", "ruffle"))
    try:
        for run in range(runs):
            with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as scratch:
                env = fresh_env(scratch)

                def bare_done(proc, finished):
                    for line in proc.stdout:
                        if line.startswith("document-complete"):
                            finished.set()
                            return

                results["bare WebKitGTK window"].append(
                    measure([os.path.join(bin_dir, "bare_webkit"), PAGE], bare_done, env))
            order = list(launchers.items())
            for name, program in order if run % 2 == 0 else reversed(order):
                with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as scratch:
                    env = fresh_env(scratch)
                    log = os.path.join(env["TMPDIR"], "aa_updateself_orvuzqx_log.txt")

                    def launcher_done(proc, finished, log=log):
                        while proc.poll() is None:
                            try:
                                with open(log, encoding="utf-8", errors="replace") as f:
                                    if "login DownloadOk[4," in f.read():
                                        finished.set()
                                        return
                            except OSError:
                                pass
                            time.sleep(0.005)

                    results[name].append(measure([program, "noupdate=1"], launcher_done, env))
    finally:
        apart.cleanup()
        if site is not None:
            site.terminate()
            site.wait()

    print(f"{runs} runs each, median (min-max)")
    print(f"{'':24}{'start to document complete':>30}{'peak PSS of the tree':>26}")
    medians = {}
    for name, samples in results.items():
        times = [t for t, _, _ in samples]
        pss = [m for _, m, _ in samples]
        medians[name] = (statistics.median(times), statistics.median(pss))
        print(f"{name:24}{statistics.median(times):>12.0f} ms ({min(times):.0f}-{max(times):.0f})"
              f"{statistics.median(pss):>15.0f} MB ({min(pss):.0f}-{max(pss):.0f})")
    bare, ours = medians["bare WebKitGTK window"], medians["launcher"]
    print(f"{'launcher vs bare':24}{(ours[0] / bare[0] - 1) * 100:>+15.1f} %"
          f"{(ours[1] / bare[1] - 1) * 100:>+26.1f} %")
    if "launcher without Ruffle" in medians:
        without = medians["launcher without Ruffle"]
        print(f"{'the price of Ruffle':24}{ours[0] - without[0]:>+12.0f} ms "
              f"({(ours[0] / without[0] - 1) * 100:+.1f} %)"
              f"{ours[1] - without[1]:>+12.0f} MB ({(ours[1] / without[1] - 1) * 100:+.1f} %)")
    print()
    print("phases, median ms from the process's start")
    order = []
    for samples in results.values():
        for _, _, phases in samples:
            for phase in sorted(phases, key=phases.get):
                if phase not in order:
                    order.append(phase)
    short = {"bare WebKitGTK window": "bare", "launcher": "launcher",
             "launcher without Ruffle": "no Ruffle"}
    print(f"{'':28}" + "".join(f"{short[name]:>11}" for name in results))
    for phase in sorted(order, key=lambda p: statistics.median(
            [ph[p] for samples in results.values() for _, _, ph in samples if p in ph])):
        row = []
        for name in results:
            values = [ph[phase] for _, _, ph in results[name] if phase in ph]
            row.append(f"{statistics.median(values):.0f}" if values else "-")
        print(f"  phase {phase:<20}" + "".join(f"{cell:>11}" for cell in row))


if __name__ == "__main__":
    main()
