"""Binary INI files go through the converter `bini`: the stand-in built
beside the program, told through its environment to fail in the ways a
real one can."""

import ctypes
import os
import pathlib
import resource
import shutil
import signal
import subprocess
import time

import pytest

from conftest import (BANNER, QUESTION, WINE, await_path, children_of, descendants_of, failed_count, native_only,
                      program_command, read_until, state_of, windows_path, wine_prefix)

NOT_FOUND = b"File not found." if WINE else b"No such file or directory"


def read_log(path):
    """The stand-in's record of its runs: a list of argument lists."""
    if not path.exists():
        return []
    fields = path.read_bytes().split(b"\0")[:-1]
    runs = []
    while fields:
        count = int(fields.pop(0))
        runs.append([f.decode() for f in fields[:count]])
        del fields[:count]
    return runs


def test_binary_file_is_converted_exported_and_cleaned_up(game, tmp_path):
    binary = game.ini("Bin", "ships", b"BINI\r\nnickname = ship_a\r\n[Ship]\r\nnickname = ship_b\r\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"

    result = game.run(converter="standin", env_extra={"BINI_STANDIN_LOG": game.host_path(log)})

    converted_arg = game.converter_arg("Bin", "ships.ini")
    assert result.stdout == (
        BANNER + b"Processing ships.ini...\n"
        + b"bini: converted " + converted_arg.encode() + b"\n"
        + b"Done!\n" + QUESTION + b"\n\nDone!\n")
    assert result.stderr == b""
    assert result.returncode == 0
    assert game.output("ships") == b"ship_a\r\nship_b\r\n"
    assert read_log(log) == [[converted_arg]]
    assert not binary.with_name("ships.ini.txt").exists()
    assert binary.read_bytes().startswith(b"BINI\r\n")  # the binary file is left alone


@pytest.mark.parametrize("content", [
    b"B I N I\nnickname = x\n",
    b"  \r\n\tBINIAX\nnickname = x\n",
])
def test_magic_is_the_first_four_non_whitespace_characters(game, tmp_path, content):
    game.ini("Bin", "odd", content)
    game.filelist(game.folder(b"Bin") + b" odd\n")
    log = tmp_path / "bini.log"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_LOG": game.host_path(log)})
    assert len(read_log(log)) == 1
    assert game.output("odd") == b"x\r\n"
    assert result.returncode == 0


@pytest.mark.parametrize("content", [b"[BINI]\nnickname = t\n", b"bini\nnickname = t\n", b"BIN\n"])
def test_text_file_is_never_handed_over(game, tmp_path, content):
    text = game.ini("Sub", "plain", content)
    leftover = text.with_name("plain.ini.txt")
    leftover.write_bytes(b"nickname = not ours\n")
    game.filelist(game.folder(b"Sub") + b" plain\n")
    log = tmp_path / "bini.log"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_LOG": game.host_path(log)})
    assert read_log(log) == []
    assert leftover.exists()
    assert b"Processing plain.ini...Done!\n" in result.stdout


# Names that a command interpreter or a careless quoting would change.
# Windows allows no double quote in a file name; the unit tests of the
# quoting carry those to the converter.
AWKWARD_FOLDERS = ["we ird & ; % ^ 'x' (y) -z", "ends in backslash\\"] if WINE else [
    "we ird \"q\" & ; $HOME % ^ 'x' `id` *"]


@pytest.mark.parametrize("folder", AWKWARD_FOLDERS)
def test_awkward_path_arrives_as_one_argument(game, tmp_path, folder):
    name = "-dash name"
    game.ini(folder.rstrip("\\"), name, b"BINI nickname = first\nnickname = awkward\n")
    log = tmp_path / "bini.log"
    typed = b"\b" + game.folder(folder.encode()) + b"\n" + name.encode() + b"\n\n"
    result = game.run(typed, converter="standin", env_extra={"BINI_STANDIN_LOG": game.host_path(log)})
    assert read_log(log) == [[game.converter_arg(folder, name + ".ini")]]
    assert game.output(name) == b"awkward\r\n"
    assert result.returncode == 0


SEARCHED = (b"beside brannoway.exe, in the system folders or on PATH" if WINE else b"on PATH")


# A bini.exe in the current folder, never run, is named with where it
# goes; a folder of that name is no program. Linux looks only on PATH.
NOT_RUN_HERE = (b"; the bini.exe in the current folder is not run from there: "
                b"move it beside brannoway.exe or into a folder on PATH")


@pytest.mark.parametrize("here, advice", [
    (None, b""),
    ("program", NOT_RUN_HERE if WINE else b""),
    ("folder", b""),
])
def test_missing_converter_is_reported(game, here, advice):
    if here == "program":
        (game.cwd / "bini.exe").write_bytes(b"planted, not a program\n")
    elif here == "folder":
        (game.cwd / "bini.exe").mkdir()
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run()
    assert result.stdout.startswith(BANNER + b"Processing ships.ini...\nDone!\n")
    assert result.stderr == (b'brannoway: cannot convert "' + game.shown(b"Bin", b"ships.ini")
                             + b'": cannot find the converter "bini" ' + SEARCHED + advice + b"\n"
                             + failed_count(1, 1))
    assert result.returncode == 2
    assert game.output("ships") == b""


# Found, but no program it can start: the system's reason stands.
def test_converter_that_cannot_start_keeps_the_system_reason(game, tmp_path):
    converter = tmp_path / "converter"
    converter.mkdir()
    (converter / ("bini.exe" if WINE else "bini")).write_bytes(b"not a program\n")  # and not executable
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run(converter=str(converter))
    prefix = b'brannoway: cannot start bini for "' + game.shown(b"Bin", b"ships.ini") + b'": '
    assert result.stderr.startswith(prefix) and result.stderr.endswith(failed_count(1, 1))
    assert result.stderr.count(b"\n") == 2
    if not WINE:
        assert result.stderr == prefix + b"Permission denied\n" + failed_count(1, 1)
    assert result.returncode == 2


FAILURES = [({"BINI_STANDIN_EXIT": "3"}, b"exit status 3")]
if WINE:
    FAILURES.append(({"BINI_STANDIN_EXIT": "0xC0000005"}, b"exit status 0xC0000005"))
    # Below the exceptions' codes, and above every exit status.
    FAILURES.append(({"BINI_STANDIN_EXIT": "0x80000003"}, b"exit status 0x80000003"))
else:
    FAILURES.append(({"BINI_STANDIN_SIGNAL": "9"}, b"ended by signal 9"))


@pytest.mark.parametrize("failure, reason", FAILURES)
def test_failing_converter_is_reported_and_its_output_still_used(game, failure, reason):
    binary = game.ini("Bin", "ships", b"BINI\nnickname = partial\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run(converter="standin", env_extra=failure)
    assert result.stderr == (b'brannoway: bini failed on "' + game.shown(b"Bin", b"ships.ini") + b'": ' + reason + b"\n"
                             + failed_count(1, 1))
    assert result.returncode == 2
    assert game.output("ships") == b"partial\r\n"
    assert not binary.with_name("ships.ini.txt").exists()


def test_stale_converted_text_is_not_exported(game):
    binary = game.ini("Bin", "ships", b"BINI\n")
    stale = binary.with_name("ships.ini.txt")
    stale.write_bytes(b"nickname = stale\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_WRITE": "no"})
    assert result.stderr == (
        b'brannoway: cannot open the converted text "' + game.shown(b"Bin", b"ships.ini.txt") + b'": '
        + NOT_FOUND + b"\n" + failed_count(1, 1))
    assert result.returncode == 2
    assert game.output("ships") == b""
    assert not stale.exists()


# A converted text that is missing while a name in another case is there.
VARIANT_THERE = (b'; "%s", whose name differs in case only, is there and is not read: a converter run through '
                 b"Wine writes into it; remove or rename it")


# Only the file the converter writes, at exactly its name, is its work: a
# file beside it whose name differs in case only is never read or removed,
# whether the converter writes its text or not.
@native_only
@pytest.mark.parametrize("writes", [True, False])
def test_case_variant_of_the_converted_text_is_left_alone(game, writes):
    binary = game.ini("Ships", "ships", b"BINI\nnickname = converted\n")
    variant = binary.with_name("Ships.ini.TXT")
    variant.write_bytes(b"nickname = not the converter's\n")
    game.filelist(b"Ships ships\n")
    result = game.run(converter="standin", env_extra={} if writes else {"BINI_STANDIN_WRITE": "no"})
    if writes:
        assert (result.stderr, result.returncode) == (b"", 0)
        assert game.output("ships") == b"converted\r\n"
    else:
        assert result.stderr == (
            b'brannoway: cannot open the converted text "' + game.shown(b"Ships", b"ships.ini.txt") + b'": '
            + NOT_FOUND + VARIANT_THERE % game.shown(b"Ships", b"Ships.ini.TXT") + b"\n" + failed_count(1, 1))
        assert result.returncode == 2
        assert game.output("ships") == b""
    assert variant.read_bytes() == b"nickname = not the converter's\n"
    assert not binary.with_name("ships.ini.txt").exists()


def test_console_order_with_a_converter_that_talks(game):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n" + game.folder(b"Sub") + b" items\n")
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_STDERR": "to stderr"})
    assert result.stdout.startswith(
        BANNER + b"Processing ships.ini...\nbini: converted " + game.converter_arg("Bin", "ships.ini").encode()
        + b"\nDone!\nProcessing items.ini...Done!\n")
    assert result.stderr == b"to stderr\n"
    assert result.returncode == 0


@native_only
def test_converter_is_waited_for_when_child_signals_are_ignored(game):
    # A parent that ignores SIGCHLD passes that on; the end of the converter
    # must still be seen.
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run(converter="standin",
                      preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
    assert result.stderr == b""
    assert result.returncode == 0
    assert game.output("ships") == b"a\r\n"


def test_converter_that_fails_without_writing_gives_one_problem_line(game):
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_WRITE": "no", "BINI_STANDIN_EXIT": "3"})
    assert result.stderr == (b'brannoway: bini failed on "' + game.shown(b"Bin", b"ships.ini") + b'": exit status 3\n'
                             + failed_count(1, 1))
    assert result.returncode == 2


def test_problem_lines_follow_done_when_both_streams_are_one(game):
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    sub = game.folder(b"Sub")
    game.filelist(sub + b" missing\n" + game.folder(b"Bin") + b" ships\n")
    env = {**game.converter_env(), "BINI_STANDIN_EXIT": "3"}
    result = subprocess.run(program_command(game.program), cwd=game.cwd, input=b"", stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env={**os.environ, **game.env_vars, **env}, timeout=60,
                            start_new_session=True)
    out = result.stdout.replace(b"\r\n", b"\n")
    assert b"Processing missing.ini...Done!\nbrannoway: cannot open " in out
    assert b"Done!\nbrannoway: bini failed on " in out
    assert out.endswith(b"Backspace - Yes\n\n" + failed_count(2, 2) + b"Done!\n")
    assert out.count(b"brannoway: ") == 3


def descriptors(path):
    return dict(line.split(" ", 1) for line in path.read_text().splitlines())


@native_only
def test_converter_gets_only_the_standard_descriptors(game, tmp_path):
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    fds = tmp_path / "fds.txt"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_FDS": str(fds)})
    assert result.returncode == 0
    assert sorted(descriptors(fds)) == ["0", "1", "2"]
    assert descriptors(fds)["0"] == "/dev/null"  # a script's input is not the converter's


@native_only
def test_converter_gets_the_null_device_for_a_missing_standard_error(game, tmp_path):
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    listing = game.folder(b"Bin") + b" ships\n"
    game.filelist(listing)
    fds = tmp_path / "fds.txt"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_FDS": str(fds), "BINI_STANDIN_STDERR": "noise"},
                      preexec_fn=lambda: os.close(2))
    assert result.returncode == 0
    assert descriptors(fds).get("2") == "/dev/null"
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert game.output("ships") == b"a\r\n"


# The current folder is where downloaded mod files are unpacked: a program
# there named like the converter is never run; the one on PATH is. The
# planted one is no program at all, so that trying to run it would fail.
@pytest.mark.skipif(not WINE, reason="Linux looks only on PATH")
def test_converter_in_the_current_folder_is_never_run(game, tmp_path):
    planted = game.cwd / "bini.exe"
    planted.write_bytes(b"planted, not a program\n")
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_LOG": game.host_path(log)})
    assert result.stderr == b""
    assert result.returncode == 0
    assert read_log(log) == [[game.converter_arg("Bin", "ships.ini")]]
    assert game.output("ships") == b"s\r\n"


# Run from its own folder, as a double-click runs it, the program finds the
# converter there: beside it, though also the current folder.
@pytest.mark.skipif(not WINE, reason="Linux looks only on PATH")
def test_converter_beside_the_program_in_the_current_folder_is_run(game, tmp_path):
    shutil.copy(game.program, game.cwd / "brannoway.exe")
    shutil.copy(pathlib.Path(game.standin) / "bini.exe", game.cwd / "bini.exe")
    game.program = str(game.cwd / "brannoway.exe")
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"
    result = game.run(env_extra={"BINI_STANDIN_LOG": game.host_path(log)})
    assert result.stderr == b""
    assert result.returncode == 0
    assert read_log(log) == [[game.converter_arg("Bin", "ships.ini")]]
    assert game.output("ships") == b"s\r\n"


def wine_spellings(folder, tmp_path):
    """Other ways of writing folder for the Windows program: the device
    forms, another drive (Z:, Linux's root), and a link to it."""
    on_c = "C:\\" + str(folder.relative_to(wine_prefix() / "drive_c")).replace("/", "\\")
    link = tmp_path / "here-too"
    link.symlink_to(folder)
    return {
        "device-path": "\\\\?\\" + on_c,
        "dot-device-path": "\\\\.\\" + on_c,
        "other-drive": windows_path(folder),
        "link": windows_path(link),
    }


# However PATH spells the current folder, a program there named like the
# converter is never run.
@pytest.mark.skipif(not WINE, reason="Linux looks only on PATH")
@pytest.mark.parametrize("spelling", ["device-path", "dot-device-path", "other-drive", "link"])
def test_converter_in_the_current_folder_is_never_run_however_path_names_it(game, tmp_path, spelling):
    (game.cwd / "bini.exe").write_bytes(b"planted, not a program\n")
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"
    here = wine_spellings(game.cwd, tmp_path)[spelling]
    result = game.run(env_extra={"WINEPATH": here + ";" + windows_path(game.standin),
                                 "BINI_STANDIN_LOG": game.host_path(log)})
    assert result.stderr == b""
    assert result.returncode == 0
    assert read_log(log) == [[game.converter_arg("Bin", "ships.ini")]]


# The program killed while the converter runs: the converter ends with it,
# before it gets to its work.
@pytest.mark.skipif(not WINE, reason="a job object of Windows")
def test_converter_ends_when_the_program_is_killed(game, tmp_path):
    binary = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"
    env = {**os.environ, **game.converter_env(), "BINI_STANDIN_SLEEP_MS": "4000",
           "BINI_STANDIN_LOG": game.host_path(log)}
    child = subprocess.Popen(program_command(game.program), cwd=game.cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        read_until(child.stdout, b"Processing ships.ini...")
        time.sleep(1)  # the converter has started, and sleeps
        child.kill()
        child.wait(timeout=30)
        time.sleep(6)  # past the converter's sleep
        assert not log.exists()
        assert not binary.with_name("ships.ini.txt").exists()
    finally:
        child.kill()


# A binary file whose path the system takes, but whose converted text's
# path is longer than the system (or a file name) may be: reported as such,
# with the old converted text left where it is and the converter not run.
def test_converted_text_path_too_long_is_reported_as_such(game, tmp_path):
    if WINE:
        # 257 characters in all; the converted text's would be 261.
        folder = "f" * (257 - len(game.shown(b"", b"").decode()) - len("\\ships.ini"))
        name = "ships"
    else:
        folder, name = "Bin", "s" * (255 - len(".ini"))  # the longest file name there is
    binary = game.ini(folder, name, b"BINI\nnickname = s\n")
    if WINE:
        assert len(game.shown(folder.encode(), (name + ".ini").encode())) == 257
    old = binary.with_name(binary.name + ".txt") if WINE else None
    if old:
        old.write_bytes(b"nickname = old\n")
    game.filelist(game.folder(folder.encode()) + b" " + name.encode() + b"\n")
    log = tmp_path / "bini.log"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_LOG": game.host_path(log)})
    assert result.stderr.startswith(
        b'brannoway: cannot convert "' + game.shown(folder.encode(), (name + ".ini").encode())
        + b'": the path of its converted text is too long (')
    assert result.stderr.count(b"\n") == 2
    assert result.stderr.endswith(failed_count(1, 1))
    assert result.returncode == 2
    assert read_log(log) == []
    assert game.output(name) == b""
    if old:
        assert old.read_bytes() == b"nickname = old\n"


class OrphansComeHere:
    """Makes this test process the one that reaps orphaned descendants (a
    child subreaper), so that how an orphaned converter ended can be seen."""
    PR_SET_CHILD_SUBREAPER = 36

    def __enter__(self):
        ctypes.CDLL(None, use_errno=True).prctl(self.PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        return self

    def __exit__(self, *_):
        ctypes.CDLL(None, use_errno=True).prctl(self.PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0)


def ended_by(orphan, seconds=3):
    """The signal that ended an orphan this process reaps; None when it
    exited, or has not ended within seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pid, status = os.waitpid(orphan, os.WNOHANG)
        if pid == orphan:
            return os.WTERMSIG(status) if os.WIFSIGNALED(status) else None
        time.sleep(0.02)
    return None


def end_with_orphans(child):
    """Kills the program and every orphan this process took on from it, so
    that a test that failed leaves no converter running."""
    child.kill()
    for orphan in children_of(os.getpid()):
        if orphan != child.pid:
            os.kill(orphan, signal.SIGKILL)
            os.waitpid(orphan, 0)


# A signal that ends the program while the converter runs ends the converter
# too, with the same signal, and the text it wrote goes with them. A
# real-time signal, or one that is mostly a fault, is not passed on: the
# converter is ended with SIGTERM. Killed outright, the program takes the
# converter and its text along all the same. (The program's child is the
# watch between it and the converter, which ends as the converter ended.)
@native_only
@pytest.mark.parametrize("signo, converter_ended_by", [
    (signal.SIGTERM, signal.SIGTERM), (signal.SIGHUP, signal.SIGHUP), (signal.SIGUSR1, signal.SIGUSR1),
    (signal.SIGRTMIN, signal.SIGTERM), (signal.SIGTRAP, signal.SIGTERM), (signal.SIGKILL, signal.SIGKILL)])
def test_program_ended_while_the_converter_runs_takes_it_and_its_text_along(game, signo, converter_ended_by):
    binary = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    text = binary.with_name("ships.ini.txt")
    game.filelist(b"Bin ships\n")
    env = {**os.environ, **game.converter_env(), **game.env_vars, "BINI_STANDIN_WAIT_MS": "30000"}
    no_core = lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # noqa: E731
    with OrphansComeHere():
        child = subprocess.Popen(program_command(game.program), cwd=game.cwd, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True,
                                 preexec_fn=no_core)
        try:
            await_path(text)
            converters = children_of(child.pid)
            assert len(converters) == 1
            os.kill(child.pid, signo)
            child.communicate(timeout=10)
            assert child.returncode == -signo
            assert ended_by(converters[0]) == converter_ended_by
            assert not text.exists()
        finally:
            end_with_orphans(child)
    assert game.output("ships") == b""


def ignores(pid, signo):
    """Whether a Linux process ignores signo (its SigIgn mask in /proc)."""
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("SigIgn:"):
                return bool(int(line.split()[1], 16) >> (signo - 1) & 1)
    except FileNotFoundError:
        pass
    return False


# A converter that ignores the signals that end a program, and would write
# its text late: the program ended from outside (or killed outright, which
# it cannot act on) takes it along all the same, soon, and nothing is
# written afterwards.
@native_only
@pytest.mark.parametrize("signo", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL])
def test_converter_that_ignores_ending_signals_ends_with_the_program(game, signo):
    late_ms = 2000
    binary = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    text = binary.with_name("ships.ini.txt")
    game.filelist(b"Bin ships\n")
    env = {**os.environ, **game.converter_env(), **game.env_vars, "BINI_STANDIN_IGNORE_ENDING": "1",
           "BINI_STANDIN_SLEEP_MS": str(late_ms)}
    with OrphansComeHere():
        child = subprocess.Popen(program_command(game.program), cwd=game.cwd, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
        try:
            deadline = time.monotonic() + 10
            while not (converters := [c for c in descendants_of(child.pid) if ignores(c, signal.SIGTERM)]):
                assert time.monotonic() < deadline, "the converter did not start"
                time.sleep(0.01)
            [watch] = children_of(child.pid)  # which ends as the converter ended
            started = time.monotonic()
            os.kill(child.pid, signo)
            child.communicate(timeout=10)
            assert child.returncode == -signo
            assert time.monotonic() - started < 1.5, "the user waited for the converter"
            assert ended_by(watch) == signal.SIGKILL
            assert state_of(converters[0]) is None
            time.sleep(max(0.0, started + late_ms / 1000 + 0.5 - time.monotonic()))
            assert not text.exists()
        finally:
            end_with_orphans(child)
