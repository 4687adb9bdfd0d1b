#!/usr/bin/env python3
"""The hand-over to the game window beside the same navigation in one bare view.

A small site of its own on 127.0.0.1:18090 (the launcher's login host; stop the
development site first) serves a login page whose script goes at once to a
game-boot address, and a game page whose first act is to ask for a script.
For each program, run alternately RUNS times with a fresh TMPDIR and HOME, the
time from the login page's request to the game page's script request is taken
from the site's own clock. The launcher cancels the login page's navigation
and loads the address in its game window; the bare view just follows it.

usage: handover.py <bin folder> [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from launcher_startup import fresh_env

BOOT = "/kestro_gameboot.php?zoneid=12&pid=orvu&qid=1001"
LOGIN = "/mini/login.html"
TIMEOUT_S = 30.0


class Site:
    def __init__(self):
        self.times = {}
        self.lock = threading.Lock()
        site = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                now = time.monotonic()
                path = self.path.split("?")[0]
                with site.lock:
                    site.times.setdefault(path, now)
                if path == LOGIN:
                    body = (f"<html><body>login<script>location.href='{BOOT}';</script>"
                            "</body></html>")
                elif path == "/kestro_gameboot.php":
                    body = ("<html><head><script src='/game-first.js'></script></head>"
                            "<body>game</body></html>")
                elif path == "/game-first.js":
                    body = "var started = 1;"
                else:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html" if path != "/game-first.js"
                                 else "application/javascript")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

        self.server = ThreadingHTTPServer(("127.0.0.1", 18090), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def reset(self):
        with self.lock:
            self.times = {}

    def handover_ms(self):
        """(login page to script, login page to the game page's request) in ms."""
        with self.lock:
            if LOGIN in self.times and "/game-first.js" in self.times:
                start = self.times[LOGIN]
                return ((self.times["/game-first.js"] - start) * 1000.0,
                        (self.times["/kestro_gameboot.php"] - start) * 1000.0)
        return None


def run(site, command, env):
    site.reset()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    start = time.monotonic()
    try:
        while time.monotonic() - start < TIMEOUT_S:
            took = site.handover_ms()
            if took is not None:
                return took
            if proc.poll() is not None:
                break
            time.sleep(0.005)
        raise RuntimeError(f"{command[0]} never reached the game page")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    site = Site()
    commands = {
        "bare WebKitGTK view": [os.path.join(bin_dir, "bare_webkit"),
                                "http://127.0.0.1:18090" + LOGIN + "?"],
        "launcher": [os.path.join(bin_dir, "launcher"), "noupdate=1"],
    }
    results = {name: [] for name in commands}
    try:
        for _ in range(runs):
            for name, command in commands.items():
                with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as scratch:
                    results[name].append(run(site, command, fresh_env(scratch)))
    finally:
        site.server.shutdown()
    print(f"hand-over, {runs} runs each, median (min-max): login page request to the "
          "game page's first script request (to the game page's own request)")
    for name, samples in results.items():
        whole = [w for w, _ in samples]
        boot = [b for _, b in samples]
        print(f"  {name:22}{statistics.median(whole):8.1f} ms "
              f"({min(whole):.1f}-{max(whole):.1f})  ({statistics.median(boot):.1f} ms)")
    bare, ours = (statistics.median([w for w, _ in results[n]]) for n in commands)
    print(f"  {'launcher adds':22}{ours - bare:+8.1f} ms")


if __name__ == "__main__":
    main()
