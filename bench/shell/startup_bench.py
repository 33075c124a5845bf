#!/usr/bin/env python3
"""Time from process start to the main window shown, median of several runs, without and with a
stored account login (with one, the web panel's browser is made at start for the automatic login).

Usage: bench/shell/startup_bench.py [path/to/reelkeep] [runs] [path/to/other/reelkeep]
With a second program (an older build, say), the two are started in turn, run for run, so that
both see the same machine load, and both are reported.
Runs under the current display, or on the offscreen platform when there is none.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def one_run(exe, env):
    start = time.perf_counter()
    proc = subprocess.Popen([exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for line in proc.stdout:
        if line.startswith(b"reelkeep: shown"):
            elapsed = time.perf_counter() - start
            break
    else:
        raise SystemExit("reelkeep ended without showing its window")
    proc.wait(timeout=60)
    return elapsed * 1000.0


def store_login(home):
    # A clear-text password, as an older settings file holds it, is read unchanged.
    folder = os.path.join(home, "share", "Reelkeep")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "reelkeep.ini"), "w", newline="\r\n") as f:
        f.write("[YouTubeAccount]\nUserName=bench@example.org\nPassword=bench\n")


def measure(exes, runs, login):
    with tempfile.TemporaryDirectory() as home:
        # Nothing listens on port 9: no address the program opens leaves the machine.
        nowhere = "http://127.0.0.1:9/"
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/share",
                   XDG_CONFIG_HOME=home + "/config", XDG_CACHE_HOME=home + "/cache",
                   XDG_RUNTIME_DIR=home, RK_EXIT_AFTER_SHOW="1",
                   RK_CONNECTION_CHECK_ADDRESS=nowhere, RK_ACCOUNT_LOGIN_ADDRESS=nowhere,
                   RK_UPLOAD_PAGE_ADDRESS=nowhere, RK_MY_VIDEOS_PAGE_ADDRESS=nowhere)
        if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            env["QT_QPA_PLATFORM"] = "offscreen"
        if login:
            store_login(home)
        times = {exe: [] for exe in exes}
        for _ in range(runs):
            for exe in exes:
                times[exe].append(one_run(exe, env))
    for exe, t in times.items():
        print(f"{exe}: start to window shown, {'with' if login else 'without'} a stored login: "
              f"median {statistics.median(t):.1f} ms "
              f"(min {min(t):.1f}, max {max(t):.1f}, {runs} runs, "
              f"platform {env.get('QT_QPA_PLATFORM', 'xcb')})")


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/release/src/app/reelkeep"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    exes = [exe] + sys.argv[3:4]
    measure(exes, runs, login=False)
    measure(exes, runs, login=True)


if __name__ == "__main__":
    main()
