#!/usr/bin/env python3
"""Time from process start to the main window shown, median of several runs, without and with a
stored account login (with one, the web panel's browser is made at start for the automatic login).

Usage: bench/shell/startup_bench.py [path/to/reelkeep] [runs]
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


def measure(exe, runs, login):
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
        times = [one_run(exe, env) for _ in range(runs)]
    print(f"reelkeep start to window shown, {'with' if login else 'without'} a stored login: "
          f"median {statistics.median(times):.1f} ms "
          f"(min {min(times):.1f}, max {max(times):.1f}, {runs} runs, "
          f"platform {env.get('QT_QPA_PLATFORM', 'xcb')})")


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/release/src/app/reelkeep"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    measure(exe, runs, login=False)
    measure(exe, runs, login=True)


if __name__ == "__main__":
    main()
