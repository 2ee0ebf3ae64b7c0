#!/usr/bin/env python3
"""Damages the sample game file by file and reports what the game's log and `hotool check` say.

Each data file of samples/demo (pictures and sounds aside: scenes, scripts, lists, texts, fonts, levels) is
damaged four ways in a copy of the game: halved (its second half cut off), zeroed (every byte 0), flipped
(every byte inverted) and deleted. The copy is played headless through the start screen into the rooms
(the content "hollow") for FRAMES frames, and checked with `hotool check`. A run is silent when the game's
log holds no line that the log of the undamaged game lacks; named when one of those lines names the
damaged file. The same for the check's report.

    tools/damage-sweep.py BUILD_DIR [--sample GAME_DIR] [--jobs N] [--frames N] [--only SUBSTRING] [--list]

Slow (four runs of the game per file): it is not part of the suite.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "samples", "demo")
SKIP = (".png", ".ogg", ".ogv", ".py", ".sh")
# The splash click, then the start screen's name and button (tests/cli/lib/Demo.cmake).
INPUT = "10 down left\n12 up left\n130 text Wren\n131 move 512 460\n131 down left\n133 up left\n134 move 0 0\n"
TIME = re.compile(r"^\d\d:\d\d:\d\d: ")


def data_files(sample):
    files = []
    for folder, _, names in os.walk(sample):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), sample)
            if not name.endswith(SKIP) and (path.startswith("data" + os.sep) or path == "game.xml"):
                files.append(path)
    return sorted(files)


def damage(path, how):
    if how == "deleted":
        os.remove(path)
        return
    data = open(path, "rb").read()
    if how == "halved":
        data = data[: len(data) // 2]
    elif how == "zeroed":
        data = bytes(len(data))
    elif how == "flipped":
        data = bytes(b ^ 0xFF for b in data)
    open(path, "wb").write(data)


def log_lines(text, game, state):
    """The lines of a log without their times, the run's folders written as <GAME> and <STATE>."""
    lines = set()
    for line in text.splitlines():
        if line.strip():
            lines.add(TIME.sub("", line).replace(game, "<GAME>").replace(state, "<STATE>"))
    return lines


def run(build, game, state, frames):
    """The game's log lines and exit status, then the check's report lines and status."""
    script = os.path.join(state, "input.txt")
    os.makedirs(state, exist_ok=True)
    open(script, "w").write(INPUT)
    log = os.path.join(state, "log.txt")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="1",
               XDG_DATA_HOME=state, HO_FIXED_FRAME_MS="16", HO_QUIT_AFTER_FRAMES=str(frames),
               HO_INPUT_SCRIPT=script, HO_LOG_FILE=log, HO_RANDOM_SEED="7")
    try:
        game_rc = subprocess.run([os.path.join(build, "hogame")], cwd=game, env=env, capture_output=True,
                                 timeout=300).returncode
    except subprocess.TimeoutExpired:
        game_rc = "timeout"
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    try:
        check = subprocess.run([os.path.join(build, "hotool"), "check", game], capture_output=True, text=True,
                               errors="replace", timeout=300)
        check_lines, check_rc = set(check.stdout.splitlines()), check.returncode
    except subprocess.TimeoutExpired:
        check_lines, check_rc = set(), "timeout"
    return log_lines(text, game, state), game_rc, check_lines, check_rc


def one(build, sample, frames, work, file, how, baseline):
    game = os.path.join(work, "game")
    shutil.copytree(sample, game)
    damage(os.path.join(game, file), how)
    lines, game_rc, check_lines, check_rc = run(build, game, os.path.join(work, "state"), frames)
    shutil.rmtree(work, ignore_errors=True)
    new = lines - baseline[0]
    new_check = check_lines - baseline[2]
    name = file.replace(os.sep, "/")
    return {
        "file": name, "how": how, "game_rc": game_rc, "check_rc": check_rc,
        "new": sorted(new), "named": any(name in line for line in new),
        "check": sorted(new_check), "check_named": any(name in line for line in new_check),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sample", default=SAMPLE)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--frames", type=int, default=400)
    parser.add_argument("--only", default="")
    parser.add_argument("--list", action="store_true", help="print each run's new lines")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    base = tempfile.mkdtemp(prefix="ho-sweep-")
    try:
        clean = os.path.join(base, "clean")
        sample = os.path.abspath(args.sample)
        shutil.copytree(sample, clean)
        baseline = run(build, clean, os.path.join(base, "clean-state"), args.frames)
        files = [f for f in data_files(sample) if args.only in f]
        jobs = [(f, how) for f in files for how in ("halved", "zeroed", "flipped", "deleted")]
        results = []
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(one, build, sample, args.frames, os.path.join(base, "run%d" % i), f, how, baseline)
                       for i, (f, how) in enumerate(jobs)]
            for future in futures:
                results.append(future.result())
        silent = [r for r in results if not r["new"]]
        unnamed = [r for r in results if r["new"] and not r["named"]]
        check_silent = [r for r in results if not r["check"]]
        both = [r for r in results if not r["new"] and not r["check"]]
        for r in results:
            mark = "silent" if not r["new"] else ("named" if r["named"] else "unnamed")
            check = "silent" if not r["check"] else ("named" if r["check_named"] else "unnamed")
            print("%-60s %-8s game %-8s (exit %s)  check %-8s (exit %s)" % (r["file"], r["how"], mark, r["game_rc"],
                                                                           check, r["check_rc"]))
            if args.list:
                for line in r["new"]:
                    print("    log: " + line)
                for line in r["check"]:
                    print("    check: " + line)
        print("runs %d over %d files; the game's log: %d silent, %d with lines not naming the file; "
              "hotool check: %d silent; silent in both: %d" % (len(results), len(files), len(silent), len(unnamed),
                                                                len(check_silent), len(both)))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
