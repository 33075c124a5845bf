#!/usr/bin/env python3
"""Time from process start to Reelkeep's main window shown and painted, beside a bare Qt Widgets
window of the same size started the same way (the script builds that program from
bare_window.cpp). The two alternate run for run, so both see the same machine load; the figure
that counts is the median of the per-run ratios. Measured without and with a stored account
login (with one, the automatic login starts the web panel's browser after the first paint); the
start with a stored login is then compared with the start without one.

Usage: bench/shell/startup_bench.py [path/to/reelkeep] [runs] [path/to/other/reelkeep]
A second Reelkeep (an older build, say) joins the alternation and is reported too.
Runs under the current display, or on the offscreen platform when there is none.
"""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

RATIO_TARGET = 1.3
LOGIN_RATIO_TARGET = 1.3
TIME_TARGET_MS = 200.0
HERE = os.path.dirname(os.path.abspath(__file__))


def build_bare(folder):
    exe = os.path.join(folder, "bare_window")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], check=True,
                           capture_output=True, text=True).stdout
    subprocess.run(["c++", "-std=c++17", "-O2", "-fPIC", os.path.join(HERE, "bare_window.cpp"),
                    "-o", exe] + shlex.split(flags), check=True)
    return exe


def one_run(exe, env):
    start = time.perf_counter()
    proc = subprocess.Popen([exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for line in proc.stdout:
        if line.endswith(b": shown\n"):
            elapsed = time.perf_counter() - start
            break
    else:
        raise SystemExit(f"{exe} ended without showing its window")
    proc.wait(timeout=60)
    return elapsed * 1000.0


def store_login(home):
    # A clear-text password, as an older settings file holds it, is read unchanged.
    folder = os.path.join(home, "share", "Reelkeep")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "reelkeep.ini"), "w", newline="\r\n") as f:
        f.write("[YouTubeAccount]\nUserName=bench@example.org\nPassword=bench\n")


def measure(bare, exes, runs, login):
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
        order = [bare] + exes
        times = {exe: [] for exe in order}
        for i in range(runs):
            # Which program goes first alternates too.
            for exe in (order if i % 2 == 0 else order[::-1]):
                times[exe].append(one_run(exe, env))
    platform = env.get("QT_QPA_PLATFORM", "xcb")
    which = "with" if login else "without"
    base = times[bare]
    ratios = {}
    print(f"\n{which} a stored login, {runs} runs, platform {platform}:")
    print(f"  bare Qt window: median {statistics.median(base):.1f} ms "
          f"(min {min(base):.1f}, max {max(base):.1f})")
    for exe in exes:
        t = times[exe]
        ratio = statistics.median(a / b for a, b in zip(t, base))
        ratios[exe] = ratio
        print(f"  {exe}: median {statistics.median(t):.1f} ms "
              f"(min {min(t):.1f}, max {max(t):.1f}); "
              f"median of per-run ratios to the bare window {ratio:.2f}")
        if not login:
            ms = statistics.median(t)
            print(f"    ratio to the bare window {ratio:.2f} (target at most {RATIO_TARGET:.2f})  "
                  f"{'PASS' if ratio <= RATIO_TARGET else 'FAIL'}")
            print(f"    start to window shown {ms:.1f} ms (target at most {TIME_TARGET_MS:.0f} ms, "
                  f"quiet machine)  {'PASS' if ms <= TIME_TARGET_MS else 'FAIL'}")
    return ratios


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/release/src/app/reelkeep"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    exes = [exe] + sys.argv[3:4]
    with tempfile.TemporaryDirectory() as folder:
        bare = build_bare(folder)
        without = measure(bare, exes, runs, login=False)
        with_login = measure(bare, exes, runs, login=True)
    # Both against the bare window run beside them, so machine load cancels out.
    print()
    for exe in exes:
        ratio = with_login[exe] / without[exe]
        print(f"{exe}: start with a stored login / without one {ratio:.2f} "
              f"(target at most {LOGIN_RATIO_TARGET:.2f})  "
              f"{'PASS' if ratio <= LOGIN_RATIO_TARGET else 'FAIL'}")


if __name__ == "__main__":
    main()
