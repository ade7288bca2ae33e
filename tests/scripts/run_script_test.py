#!/usr/bin/env python3
"""scripts/run on a terminal of its own, as a user runs it, stopped while the headless walk is
on the air: by a Ctrl+C typed there, which the terminal sends to every program of its
foreground group at once (the script, the simulator, the app and the relay), and by the
terminal closing, which hangs up on all of them. Either way the room must still be closed on
the site (the terminal, while it is there, says "off the air"; the simulator's state file keeps
it closed), the script must end with 128 + the signal, the walk's report must name it, and
nothing the script started may be left running.

While the first of those runs is on the air a second run on the same state stops at once with
one line; the terminal gives the address to watch only once the ingest has the stream, and
shows the SMS code of the walk's registration. A run whose ingest dies before the broadcast never
gives an address to watch. --help answers on standard output; a wrong option is named. A run on a
state whose lock is held stops before its setup and build.

Usage: run_script_test.py REPO BUILD_FOLDER (the folder whose castnova and site-sim to run)."""

import fcntl
import json
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time
import uuid

# Bounds only a hang can miss: a fresh walk registers and logs in before it goes live.
LIVE_WITHIN = 300
END_WITHIN = 120


class Terminal:
    """A program on the controlling terminal of a session of its own."""

    def __init__(self, argv, env):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        # Readable when the program ends: waits need no polling.
        self.ended = os.pidfd_open(self.pid)
        self.output = b""
        self.status = None

    def text(self):
        return self.output.decode("utf-8", "replace")

    def _step(self, seconds):
        """Waits up to `seconds` for output or the end; true once the program has ended."""
        watched = [self.ended] + ([self.master] if self.master is not None else [])
        ready, _, _ = select.select(watched, [], [], seconds)
        if self.master in ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:  # every program of the terminal has closed it
                os.close(self.master)
                self.master = None
        if self.ended in ready and self.status is None:
            self.status = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])
        return self.status is not None

    def _drain(self):
        # What it wrote last is still in the terminal.
        while self.master is not None and select.select([self.master], [], [], 0)[0]:
            self._step(0)

    def wait_for(self, text, seconds):
        end = time.monotonic() + seconds
        while text not in self.text() and time.monotonic() < end:
            if self._step(max(0.0, end - time.monotonic())):
                self._drain()
                break
        return text in self.text()

    def type(self, data):
        os.write(self.master, data)

    def hang_up(self):
        os.close(self.master)
        self.master = None
        os.killpg(self.pid, signal.SIGHUP)

    def wait_end(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self._step(max(0.0, end - time.monotonic())):
                self._drain()
                return self.status
        return None

    def kill(self):
        if self.status is None:
            os.killpg(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)


def processes_with(mark):
    """Programs still running whose environment carries `mark`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if mark.encode() in environ.split(b"\0"):
            found.append(f"{entry}: {command}")
    return found


def environment(built, mark):
    env = dict(os.environ)
    env.update(dict([mark.split("=", 1)]))
    env["CASTNOVA_RUN_BUILT"] = built
    env["TERM"] = "dumb"
    return env


def left_running(mark):
    """The faults of programs the script started that outlived it (they are stopped)."""
    left = processes_with(mark)
    for line in left:
        try:
            os.kill(int(line.split(":")[0]), signal.SIGKILL)
        except OSError:
            pass
    return ["still running: " + "; ".join(left)] if left else []


def check_second_run(repo, built, state, folder):
    """A second run on the state of one on the air: the faults it showed."""
    env = environment(built, "CASTNOVA_RUN_SCRIPT_TEST=" + uuid.uuid4().hex)
    try:
        second = subprocess.run([os.path.join(repo, "scripts", "run"), "--headless", "--snapshots",
                                 os.path.join(folder, "second"), "--state", state], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60)
    except subprocess.TimeoutExpired:
        return ["a second run on the same state went on running"]
    print(second.stdout + second.stderr)
    failures = []
    if second.returncode != 1:
        failures.append(f"a second run on the same state ended with {second.returncode}, not 1")
    said = [line for line in (second.stdout + second.stderr).splitlines()
            if "is in use by another simulator" in line]
    if len(said) != 1 or "--state FOLDER" not in said[0]:
        failures.append("a second run on the same state did not say why it stopped, in one line")
    try:
        with open(os.path.join(state, "site-state.json")) as f:
            if not json.load(f).get("running"):
                failures.append("the second run wrote the first one's state as not running")
    except (OSError, ValueError) as e:
        failures.append(f"the state file cannot be read after the second run: {e}")
    return failures


def check_run(repo, built, stop):
    """One run of the script, stopped mid-broadcast as `stop` says; the faults it showed."""
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        screens = os.path.join(folder, "screens")
        mark = "CASTNOVA_RUN_SCRIPT_TEST=" + uuid.uuid4().hex
        run = Terminal([os.path.join(repo, "scripts", "run"), "--headless", "--snapshots",
                        screens, "--state", state], environment(built, mark))
        try:
            # On the air, and the room's first panel open: the stream is being pushed.
            if not (run.wait_for("'s stream is at the ingest; watch it with: ffplay rtmp://",
                                 LIVE_WITHIN)
                    and run.wait_for("portrait-panel-1-", LIVE_WITHIN)):
                print(run.text())
                return ["the walk did not go live, or the terminal never said where to watch"]
            text = run.text()
            if "run: keys: p sends PREPARING" not in text:
                failures.append("the simulator does not take its command keys")
            if "run: SMS code " not in text:
                failures.append("the terminal did not show the registration's SMS code")
            live = text.find("is live; no stream has reached the ingest yet")
            if not 0 <= live < text.find("watch it with:"):
                failures.append("the broadcast's start was not said before its stream")
            if stop["second run"]:
                failures += check_second_run(repo, built, state, folder)
            status = stop["how"](run)
        finally:
            run.kill()
        print(run.text())
        if status != stop["status"]:
            failures.append(f"the script ended with {status}, not {stop['status']}")
        if stop["terminal stays"] and "is off the air" not in run.text():
            failures.append('the terminal never said the room is "off the air"')
        try:
            with open(os.path.join(screens, "report.json")) as f:
                report = json.load(f)
            if stop["signal"] not in report.get("failure", ""):
                failures.append(f"the walk's report does not say it was stopped: {report}")
        except (OSError, ValueError) as e:
            failures.append(f"no report from the walk: {e}")
        try:
            with open(os.path.join(state, "site-state.json")) as f:
                rooms = json.load(f).get("rooms", [])
            live = [room.get("roomId") for room in rooms if room.get("live")]
            if not rooms:
                failures.append("the state file has no room")
            if live:
                failures.append(f"rooms still live on the site: {live}")
        except (OSError, ValueError) as e:
            failures.append(f"the simulator's state file cannot be read: {e}")
        failures += left_running(mark)
    return failures


def check_ingest_gone(repo, built):
    """A run whose ingest dies before the walk goes live: the faults it showed."""
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        mark = "CASTNOVA_RUN_SCRIPT_TEST=" + uuid.uuid4().hex
        run = Terminal([os.path.join(repo, "scripts", "run"), "--headless", "--snapshots",
                        os.path.join(folder, "screens"), "--state", os.path.join(folder, "state")],
                       environment(built, mark))
        try:
            if not run.wait_for("run: RTMP ingest (nginx) at", LIVE_WITHIN):
                print(run.text())
                return ["the ingest did not start"]
            ingest = [line for line in processes_with(mark) if "nginx" in line]
            if len(ingest) != 1:
                return [f"not one ingest among the run's programs: {ingest}"]
            os.kill(int(ingest[0].split(":")[0]), signal.SIGKILL)
            # The walk goes live, its push fails, and it stops there.
            status = run.wait_end(LIVE_WITHIN)
        finally:
            run.kill()
        text = run.text()
        print(text)
        if status in (None, 0):
            failures.append(f"the run ended with {status}, not the walk's failure")
        if "is live; no stream has reached the ingest yet" not in text:
            failures.append("the terminal did not say the room went live without a stream")
        if "watch it with" in text or "watch the stream with" in text:
            failures.append("the terminal gave an address to watch a stream that is not there")
        failures += left_running(mark)
    return failures


def check_help(repo):
    """--help answers on standard output and succeeds; a wrong option is an error that names it."""
    failures = []
    for argv, status, out, first in [
            (["--help"], 0, "stdout", ""), (["-h"], 0, "stdout", ""),
            (["--no-such-option"], 2, "stderr", "run: no such option: --no-such-option\n"),
            (["--headless", "--port"], 2, "stderr", "run: --port needs a value\n")]:
        answer = subprocess.run([os.path.join(repo, "scripts", "run")] + argv,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=30)
        streams = {"stdout": answer.stdout, "stderr": answer.stderr}
        if answer.returncode != status:
            failures.append(f"{argv}: ended with {answer.returncode}, not {status}")
        if not streams[out].startswith(first + "usage: scripts/run "):
            failures.append(f"{argv}: not {first!r} and the usage on {out}: {streams}")
        if any(streams[name] for name in streams if name != out):
            failures.append(f"{argv}: more than the usage: {streams}")
    return failures


def check_state_in_use(repo):
    """A run on a state whose lock is held stops before the setup and the build; a lock file
    that nobody holds stops nothing. Programs that record being called stand in for the setup's
    package check and the build, and the run's built programs are never there."""
    failures = []
    for case, holds, given_state, refused in [
            ("held, --state given", True, True, True),
            ("held, the build folder's own state", True, False, True),
            ("left by a killed run", False, True, False)]:
        with tempfile.TemporaryDirectory() as folder:
            fakes = os.path.join(folder, "bin")
            called = os.path.join(folder, "called")
            os.makedirs(fakes)
            for program in ["dpkg-query", "apt-get", "sudo", "cmake"]:
                path = os.path.join(fakes, program)
                with open(path, "w") as f:
                    f.write(f"#!/bin/sh\necho {program} >>'{called}'\nexit 1\n")
                os.chmod(path, 0o755)
            built = os.path.join(folder, "build")
            argv = [os.path.join(repo, "scripts", "run"), "--headless"]
            state = os.path.join(built, "tools", "site-sim", "site-sim-state")
            env = dict(os.environ)
            env["PATH"] = fakes + os.pathsep + env["PATH"]
            env.pop("CASTNOVA_RUN_BUILT", None)
            if given_state:
                state = os.path.join(folder, "state")
                argv += ["--state", state]
            else:
                env["CASTNOVA_RUN_BUILT"] = built
            os.makedirs(state)
            lock = os.open(os.path.join(state, "site-state.lock"), os.O_RDWR | os.O_CREAT, 0o600)
            try:
                os.write(lock, b"4242\n")
                if holds:
                    fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                answer = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=60)
            finally:
                os.close(lock)
            said = answer.stdout + answer.stderr
            ran = open(called).read().split() if os.path.exists(called) else []
            in_use = (f"run: the state in {state} is in use by another simulator (process 4242);"
                      " stop that one, or give this one a folder of its own with --state FOLDER\n")
            if refused and (answer.returncode, said, ran) != (1, in_use, []):
                failures.append(f"{case}: not refused at once: ended with {answer.returncode},"
                                f" said {said!r}, called {ran}")
            if not refused and ("in use" in said or (given_state and not ran)):
                failures.append(f"{case}: refused, or the setup never ran: {said!r}, {ran}")
    return failures


def type_ctrl_c(run):
    run.type(b"\x03")
    return run.wait_end(END_WITHIN)


def close_terminal(run):
    # The terminal goes, and its shell hangs up on the job running there.
    run.hang_up()
    return run.wait_end(END_WITHIN)


STOPS = [
    {"name": "Ctrl+C typed in the terminal", "how": type_ctrl_c, "status": 130,
     "signal": "SIGINT", "terminal stays": True, "second run": True},
    {"name": "the terminal closed", "how": close_terminal, "status": 129,
     "signal": "SIGHUP", "terminal stays": False, "second run": False},
]


def main():
    repo, built = sys.argv[1], sys.argv[2]
    checks = [("--help", lambda: check_help(repo)),
              ("a state in use", lambda: check_state_in_use(repo))]
    checks += [(stop["name"], lambda stop=stop: check_run(repo, built, stop)) for stop in STOPS]
    checks.append(("the ingest gone", lambda: check_ingest_gone(repo, built)))
    failed = False
    for name, check in checks:
        print(f"--- {name}")
        for failure in check():
            print(f"FAIL ({name}): {failure}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
