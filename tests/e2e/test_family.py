"""The converter's family: everything the converter starts ends with the
run, however the run ends, and the converted text never outlives it; the
converter runs in its own folder and loads nothing from the current one.

Some of these are races. The test build of the program holds at named
points when asked (system/test_points.h: BRANNOWAY_TEST_HOLD=point makes
held-<point> in the current folder and waits for go-<point>, a signal or
a control event), so that a test acts at exactly that moment."""

import os
import pathlib
import signal
import subprocess
import time

import pexpect
import pytest

from conftest import WINE, await_path, native_only, processes_naming, program_command, state_of, windows_path

SHIPS = b"BINI\nnickname = ship_a\n"


def none_left(marker: str, seconds=3.0) -> bool:
    deadline = time.monotonic() + seconds
    while any(state_of(pid) not in (None, "Z") for pid in processes_naming(marker)):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


@pytest.fixture
def terminal(game, brannoway):
    """Starts the program at a fresh terminal in the game's working folder."""
    children = []

    def start(args=(), env_extra=None, command=None):
        env = {"TERM": "xterm", "LANG": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        for name in ("WINEPREFIX", "HOME"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(game.env_vars)
        env.update(env_extra or {})
        if command is None:
            command = program_command(brannoway) + list(args)
        child = pexpect.spawn(command[0], command[1:], cwd=str(game.cwd), env=env, dimensions=(40, 200), timeout=20)
        children.append(child)
        return child

    yield start
    for child in children:
        child.close(force=True)


def background(game, env_extra, args=()):
    """The program with no terminal, as a script runs it."""
    env = {**os.environ, **game.env_vars, **env_extra}
    return subprocess.Popen(program_command(game.program) + list(args), cwd=game.cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)


# The natural way to run a converter through something else: a script
# that runs the real one, in the foreground or in the background.
WRAPPERS = {
    "foreground": '#!/bin/sh\n"$BINI_REAL" "$1"\n',
    "background": '#!/bin/sh\n"$BINI_REAL" "$1" &\nwait\n',
}


def wrapper(tmp_path, standin, kind):
    folder = tmp_path / "wrapper"
    folder.mkdir()
    script = folder / "bini"
    script.write_text(WRAPPERS[kind])
    script.chmod(0o755)
    return folder, {"BINI_REAL": str(pathlib.Path(standin) / "bini")}


# A converter that is a script around the real one, which writes its text
# late: however the program ends while it runs (a signal, Ctrl-C at the
# terminal, killed outright), no process of the family is left, and no
# text appears after the real one's delay.
@native_only
@pytest.mark.parametrize("kind", WRAPPERS)
@pytest.mark.parametrize("ending", ["sigterm", "ctrl-c", "sigkill"])
def test_a_converter_script_and_what_it_runs_end_with_the_program(game, terminal, tmp_path, kind, ending):
    late_ms = 2000
    binary = game.ini("Bin", "ships", SHIPS)
    text = binary.with_name("ships.ini.txt")
    started = tmp_path / "started"
    game.filelist(b"Bin ships\n")
    folder, real = wrapper(tmp_path, game.standin, kind)
    env = {**game.converter_env(str(folder)), **real, "BINI_STANDIN_SLEEP_MS": str(late_ms),
           "BINI_STANDIN_STARTED": str(started)}
    marker = game.converter_arg("Bin", "ships.ini")
    if ending == "ctrl-c":
        # From a shell that outlives the checks: the terminal's hangup at
        # the end of its session would end any process left all the same.
        child = terminal(env_extra=env, command=["/bin/bash", "--norc", "--noprofile", "-c",
                                                 'trap : INT; "$@"; echo "status=$?"; sleep 30', "bash",
                                                 game.program])
        await_path(started)
        assert len(processes_naming(marker)) == 2  # the script and the real one
        child.send(b"\x03")
        child.expect(rb"status=(\d+)")
        assert int(child.match.group(1)) == 128 + signal.SIGINT
    else:
        child = background(game, env)
        try:
            await_path(started)
            assert len(processes_naming(marker)) == 2
            os.kill(child.pid, signal.SIGTERM if ending == "sigterm" else signal.SIGKILL)
            child.communicate(timeout=10)
            assert child.returncode == (-signal.SIGTERM if ending == "sigterm" else -signal.SIGKILL)
        finally:
            child.kill()
    sent = time.monotonic()
    assert none_left(marker), "a process of the converter's family outlived the program"
    time.sleep(max(0.0, sent + late_ms / 1000 + 0.5 - time.monotonic()))
    assert not text.exists()


# A converter that leaves something running when it ends: what it left
# is ended before the text is read, and the run goes on.
@native_only
def test_what_a_converter_leaves_running_ends_with_it(game, tmp_path):
    binary = game.ini("Bin", "ships", SHIPS)
    game.filelist(b"Bin ships\n")
    folder = tmp_path / "wrapper"
    folder.mkdir()
    (folder / "bini").write_text('#!/bin/sh\n"$BINI_REAL" "$1"\nsleep 30 &\necho $! > "$BINI_LEFT"\n')
    (folder / "bini").chmod(0o755)
    left = tmp_path / "left.pid"
    result = game.run(converter=str(folder), env_extra={"BINI_REAL": str(pathlib.Path(game.standin) / "bini"),
                                                        "BINI_LEFT": str(left)})
    assert (result.stderr, result.returncode) == (b"", 0)
    assert game.output("ships") == b"ship_a\r\n"
    assert state_of(int(left.read_text())) is None
    assert not binary.with_name("ships.ini.txt").exists()


# A signal just after the converter has ended, while its (large) text is
# scanned: the run ends, and the text is gone with it.
@pytest.mark.parametrize("how", ["signal"] if not WINE else ["ctrl-c"])
def test_an_ending_during_the_scan_of_the_converted_text_leaves_no_text(game, terminal, tmp_path, how):
    binary = game.ini("Bin", "ships", SHIPS)
    text = binary.with_name("ships.ini.txt")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    env = {**game.converter_env(), "BINI_STANDIN_PAD_MB": "16", "BRANNOWAY_TEST_HOLD": "scan"}
    if how == "ctrl-c":
        child = terminal(env_extra=env)
        await_path(game.cwd / "held-scan", seconds=30)
        child.send(b"\x03")
        child.expect(pexpect.EOF, timeout=30)
    else:
        child = background(game, env)
        try:
            await_path(game.cwd / "held-scan")
            os.kill(child.pid, signal.SIGTERM)
            child.communicate(timeout=10)
            assert child.returncode == -signal.SIGTERM
        finally:
            child.kill()
    deadline = time.monotonic() + 5
    while text.exists():
        assert time.monotonic() < deadline, "the converted text was left"
        time.sleep(0.05)


# The converter runs in its own folder, and its one argument still names
# the input, also when the DATA folder was named relative to the current one.
@pytest.mark.parametrize("data_root", ["built-in", "relative"])
def test_the_converter_runs_in_its_own_folder(game, tmp_path, data_root):
    binary = game.ini("Bin", "ships", SHIPS)
    game.filelist(game.folder(b"Bin") + b" ships\n")
    seen = tmp_path / "cwd.txt"
    env = {"BINI_STANDIN_CWD": game.host_path(seen)}
    args = ()
    if data_root == "relative":
        (game.cwd / "game").symlink_to(game.data.parent if WINE else game.data)
        args = ("--data-root", "game")
    result = game.run(converter="standin", env_extra=env, args=args)
    assert (result.stderr, result.returncode) == (b"", 0)
    assert game.output("ships") == b"ship_a\r\n"
    assert not binary.with_name("ships.ini.txt").exists()
    where = seen.read_text()
    if WINE:
        assert where.lower().rstrip("\\") == windows_path(game.standin).lower()
    else:
        assert os.path.samefile(where, game.standin)


# A converter found on PATH that imports helper.dll, with a helper.dll
# planted in the current folder (where downloaded mod files are unpacked):
# the planted one is never loaded, the one on PATH is.
@pytest.mark.skipif(not WINE, reason="Windows' search for a program's DLLs")
def test_a_dll_in_the_current_folder_is_never_loaded_by_the_converter(game):
    probe = pathlib.Path(game.standin) / "dll-probe"
    (game.cwd / "helper.dll").write_bytes((probe / "planted" / "helper.dll").read_bytes())
    game.ini("Bin", "ships", SHIPS)
    game.filelist(game.folder(b"Bin") + b" ships\n")
    path = ";".join(windows_path(probe / which) for which in ("converter", "found"))
    result = game.run(env_extra={"WINEPATH": path})
    assert (result.stderr, result.returncode) == (b"", 0)
    assert game.output("ships") == b"found\r\n"


# Ctrl-C while a converter runs whose text is held open without delete
# sharing, by the converter itself (which ignores Ctrl-C) or by a helper it
# started (which ignores it, while the converter ends at once): the whole
# family is ended before the text is removed, and no text is left.
@pytest.mark.skipif(not WINE, reason="Windows' sharing of open files")
@pytest.mark.parametrize("holder", ["converter", "helper"])
def test_ctrl_c_while_the_family_holds_the_text_leaves_no_text(game, terminal, tmp_path, holder):
    binary = game.ini("Bin", "ships", SHIPS)
    text = binary.with_name("ships.ini.txt")
    held = tmp_path / "held"
    game.filelist(game.folder(b"Bin") + b" ships\n")
    env = {**game.converter_env(), "BINI_STANDIN_WAIT_MS": "8000"}
    if holder == "converter":
        env.update({"BINI_STANDIN_HOLD_TEXT": "1", "BINI_STANDIN_IGNORE_ENDING": "1",
                    "BINI_STANDIN_STARTED": game.host_path(held)})
    else:
        env["BINI_STANDIN_HOLDER"] = game.host_path(held)
    child = terminal(env_extra=env)
    await_path(held, seconds=30)
    await_path(text)
    child.send(b"\x03")
    child.expect(pexpect.EOF, timeout=30)
    assert not text.exists()
    assert none_left(game.converter_arg("Bin", "ships.ini"))


# A converter that ends while a helper it started still holds its text
# open without delete sharing: the helper is ended (after the short wait)
# before the text is read and removed, and the run goes on.
@pytest.mark.skipif(not WINE, reason="Windows' sharing of open files")
def test_what_a_converter_leaves_running_ends_before_its_text_is_removed(game, tmp_path):
    binary = game.ini("Bin", "ships", SHIPS)
    held = tmp_path / "held"
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_HOLDER": game.host_path(held),
                                                      "BINI_STANDIN_WAIT_MS": "2000"})
    assert held.exists()
    assert (result.stderr, result.returncode) == (b"", 0)
    assert game.output("ships") == b"ship_a\r\n"
    assert not binary.with_name("ships.ini.txt").exists()
    assert none_left(game.converter_arg("Bin", "ships.ini"))


# Killed outright while the converter runs, the program takes it and the
# helper it started along: the job they are in ends with the program.
@pytest.mark.skipif(not WINE, reason="a job object of Windows")
def test_the_converter_and_its_helper_end_when_the_program_is_killed(game, tmp_path):
    game.ini("Bin", "ships", SHIPS)
    held = tmp_path / "held"
    game.filelist(game.folder(b"Bin") + b" ships\n")
    child = background(game, {**game.converter_env(), "BINI_STANDIN_HOLDER": game.host_path(held),
                              "BINI_STANDIN_WAIT_MS": "30000"})
    try:
        await_path(held, seconds=30)
        marker = game.converter_arg("Bin", "ships.ini")
        assert len(processes_naming(marker)) == 2  # the converter and its helper
        child.kill()
        child.wait(timeout=30)
        assert none_left(marker, 10)
    finally:
        child.kill()


# The converter is in the job that ends it with the program before it runs
# at all: it is started suspended, and only let go once in the job. The
# program is held between the start and the job for long enough that a
# converter let go at its start would have seen itself outside any job.
@pytest.mark.skipif(not WINE, reason="a job object of Windows")
def test_the_converter_is_in_the_job_from_its_first_instruction(game, tmp_path):
    game.ini("Bin", "ships", SHIPS)
    game.filelist(game.folder(b"Bin") + b" ships\n")
    seen = tmp_path / "job.txt"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_JOB": game.host_path(seen),
                                                      "BRANNOWAY_TEST_HOLD": "before-job",
                                                      "BRANNOWAY_TEST_HOLD_MS": "3000"})
    assert (game.cwd / "held-before-job").exists()
    assert (result.stderr, result.returncode) == (b"", 0)
    assert seen.read_text() == "in a job"


# Ctrl-C after the converter has ended but before the program's watch for
# the console's control events has: it is acted on as one during the run
# (the rest of the list is not exported), not left to end the program some
# seconds later, wherever it then is.
@pytest.mark.skipif(not WINE, reason="the console's control events")
def test_ctrl_c_as_the_watch_for_it_ends_ends_the_run(game, terminal):
    binary = game.ini("Bin", "ships", SHIPS)
    game.ini("Sub", "items", b"[Item]\nnickname = item_01\n")
    game.filelist(game.folder(b"Bin") + b" ships\n" + game.folder(b"Sub") + b" items\n")
    child = terminal(env_extra={**game.converter_env(), "BRANNOWAY_TEST_HOLD": "end-of-watch"})
    await_path(game.cwd / "held-end-of-watch", seconds=30)
    child.send(b"\x03")
    child.expect(pexpect.EOF, timeout=30)
    assert not (game.cwd / "items.txt").exists(), "the run went on after Ctrl-C"
    assert not binary.with_name("ships.ini.txt").exists()
