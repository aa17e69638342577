"""What the program tells beyond what it was asked: an output written
again, a nickname the probe took, a space or tab at an end of a missing
input's folder or name, a list saved as UTF-16 without its mark or holding
NUL bytes, a list that cannot be opened, a converted text under another
case; a fatal end at a terminal, which waits for any key; and standard
output that reaches a log in step with the work."""

import os
import pathlib
import signal
import subprocess
import time

import pexpect
import pytest

from conftest import BANNER, QUESTION, WINE, failed_count, native_only, program_command
from test_terminal import (AROUND_PROGRAM, Screen, assert_settings_kept, await_key_read, spawn,  # noqa: F401
                           spawn_in_shell)

NOT_FOUND = b"File not found." if WINE else b"No such file or directory"


@pytest.mark.parametrize("second, told", [
    pytest.param(b"Ships", True, id="another-folder"),
    pytest.param(b"Equipment", False, id="the-same-file"),
])
def test_an_output_written_again_names_the_export_before(game, second, told):
    game.ini("Equipment", "misc", b"[Good]\nnickname = equipment_misc\n")
    game.ini("Ships", "misc", b"[Ship]\nnickname = ships_misc\n")
    game.filelist(game.folder(b"Equipment") + b" misc\r\n" + game.folder(second) + b" misc\r\n")
    result = game.run(args=["--batch"])
    assert result.stdout == BANNER + b"Processing misc.ini...Done!\n" * 2
    note = (b'brannoway: "misc.txt" held the nicknames of "' + game.folder(b"Equipment") + b'\\misc.ini", listed '
            b'before, and now holds those of "' + game.folder(b"Ships") + b'\\misc.ini": the later export replaces '
            b"the earlier; to keep both, export them in runs of their own\n")
    assert result.stderr == (note if told else b"")
    assert result.returncode == 0
    assert game.output("misc") == (b"ships_misc\r\n" if told else b"equipment_misc\r\n")


# The probe takes the first four non-whitespace characters; when they are
# the start of a nickname line, that nickname is lost, and said.
@pytest.mark.parametrize("content, output, lost", [
    pytest.param(b"nickname = first_one\r\nnickname = second\r\n", b"second\r\n", b"first_one", id="first-line"),
    pytest.param(b"\r\n  nickname = first ; old\n", b"", b"first ; old", id="after-whitespace"),
    pytest.param(b"n ickname = spaced\nnickname = second\n", b"second\r\n", None, id="spaced-out"),
    pytest.param(b"[Item]\nnickname = second\n", b"second\r\n", None, id="section-first"),
])
def test_a_nickname_taken_by_the_probe_is_told(game, content, output, lost):
    game.ini("Sub", "items", content)
    game.filelist(game.folder(b"Sub") + b" items\n")
    result = game.run(args=["--batch"])
    assert result.stdout == BANNER + b"Processing items.ini...Done!\n"
    note = (b'brannoway: the first line of "' + game.shown(b"Sub", b"items.ini") + b'" is "nickname = ' + (lost or b"")
            + b'", but its first four characters are read to tell a binary file and are not scanned: "'
            + (lost or b"") + b'" is not exported; put a section header or a comment line before it\n')
    assert result.stderr == (note if lost else b"")
    assert result.returncode == 0
    assert game.output("items") == output


TRAILING_SPACE = b"the name ends in a space (cmd's \"echo ... > file\" puts one before the line end)"


# Each list names Equipment\weapons.ini, which is there, with a space or
# tab too many; or shields.ini, which is not there either way.
@pytest.mark.parametrize("line, clause, meant", [
    pytest.param(b"%s weapons \r\n", TRAILING_SPACE, True, id="trailing-space"),
    pytest.param(b"%s weapons\t\r\n", b"the name ends in a tab", True, id="trailing-tab"),
    pytest.param(b"%s  weapons\r\n", b"the name starts with a space (a folder and a name are split by the first "
                 b"whitespace character alone)", True, id="two-spaces-after-the-folder"),
    pytest.param(b" %s weapons\r\n", b"the folder is empty: the list line starts with a space or tab", True,
                 id="leading-space"),
    pytest.param(b"%s shields \r\n", TRAILING_SPACE, False, id="not-there-without-it"),
])
def test_a_space_or_tab_at_an_end_of_a_missing_input_is_told(game, line, clause, meant):
    game.ini("Equipment", "weapons", b"[Gun]\nnickname = gun\n")
    game.filelist(line % game.folder(b"Equipment"))
    result = game.run(args=["--batch"])
    problem, *created, count = result.stderr.splitlines(keepends=True)
    assert problem.startswith(b'brannoway: cannot open "')
    tail = (b'; "' + game.folder(b"Equipment") + b'\\weapons.ini" is there: take it out\n' if meant
            else b": take it out, if not meant\n")
    # Windows takes no tab in a name, for the input nor for the output;
    # nor a folder for the output that is not there (this test's own
    # folder leads the name when the line starts with a space).
    reason = b"Invalid name." if WINE and b"\t" in line else NOT_FOUND
    assert problem.endswith(b'": ' + reason + b"; " + clause + tail)
    assert all(WINE and c.startswith(b'brannoway: cannot create "') for c in created), result.stderr
    # The DATA folder is not blamed: the name is the likelier fault.
    assert count == failed_count(1, 1)
    assert result.returncode == 2


# Saved as UTF-16 with no mark: read as UTF-16 in the order its NULs tell.
# A line that holds a NUL (here the character U+0000) is told and skipped,
# and so is one in a list of bytes, with or without a separator: no name
# with a NUL byte reaches the file system.
@pytest.mark.parametrize("codec, told", [
    pytest.param("utf-16-le", b"UTF-16 little-endian", id="utf-16-le"),
    pytest.param("utf-16-be", b"UTF-16 big-endian", id="utf-16-be"),
    pytest.param(None, None, id="bytes"),
])
def test_a_list_without_a_mark_and_nul_bytes(game, codec, told):
    game.ini("Sub", "items", b"[Item]\nnickname = item\n")
    folder = game.folder(b"Sub")
    lines = [folder + b" it\0ems", folder + b"\0items", folder + b" items"]
    listing = b"\r\n".join(lines) + b"\r\n"
    game.filelist(listing.decode().encode(codec) if codec else listing)
    result = game.run(args=["--batch"])
    assert result.stdout == BANNER + b"Processing items.ini...Done!\n"
    skipped = b"".join(b"brannoway: line %d of filelist.txt: holds a NUL byte, which no file name can hold; the line "
                       b"is skipped\n" % n for n in (1, 2))
    read_as = (b"brannoway: filelist.txt has no byte-order mark but a NUL in every other byte: it is read as " + told
               + b"; save it with a byte-order mark (or as UTF-8) to make that certain\n") if told else b""
    assert result.stderr == read_as + skipped
    assert result.returncode == 2
    assert sorted(os.listdir(game.cwd)) == ["filelist.txt", "items.txt"]
    assert game.output("items") == b"item\r\n"


# Wine matches names ignoring case: a converter run through it writes into
# bin.ini.txt when that is there. This one does so by itself.
@native_only
def test_a_converted_text_under_another_case_is_named_and_left_alone(game, tmp_path):
    game.ini("Ships", "BIN", b"BINI\nnickname = converted\n")
    folder = tmp_path / "converter"
    folder.mkdir()
    (folder / "bini").write_text('#!/bin/sh\nprintf "nickname = converted\\n" > "$(dirname "$1")/bin.ini.txt"\n')
    (folder / "bini").chmod(0o755)
    game.filelist(b"Ships BIN\n")
    result = game.run(converter=str(folder), args=["--batch"])
    assert result.stderr == (
        b'brannoway: cannot open the converted text "' + game.shown(b"Ships", b"BIN.ini.txt") + b'": ' + NOT_FOUND
        + b'; "' + game.shown(b"Ships", b"bin.ini.txt") + b'", whose name differs in case only, is there and is not '
        b"read: a converter run through Wine writes into it; remove or rename it\n" + failed_count(1, 1))
    assert result.returncode == 2
    assert game.output("BIN") == b""
    assert (game.data / "Ships" / "bin.ini.txt").read_bytes() == b"nickname = converted\n"


def sanitized(program) -> bool:
    return b"__asan_init" in pathlib.Path(program).read_bytes()


# At a terminal the keyboard takes the descriptor after the standard ones:
# with four allowed, the list finds none left. (The sanitizers' runtime
# needs descriptors of its own to check the program.)
@native_only
def test_a_list_that_cannot_be_opened_says_why(spawn, game, brannoway):
    if sanitized(brannoway):
        pytest.skip("the sanitizers need descriptors of their own")
    game.filelist(b"Sub items\n")
    child = spawn("/bin/bash", ["--norc", "--noprofile", "-c", 'ulimit -n 4; exec "$0"', brannoway])
    screen = Screen(child)
    screen.wait_for('brannoway: cannot open "filelist.txt": Too many open files\n' + QUESTION.decode())
    await_key_read(child)
    child.send(b" ")
    screen.wait_for("Done!")
    await_key_read(child)
    child.send(b"q")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 2


def fatal_screen(game) -> str:
    folder = game.folder(b"Sub").decode()
    return (f'brannoway: line 2 of filelist.txt: "{folder}" has no space, tab or other whitespace; a folder and a '
            f"name are split at the first whitespace character\nindex out of range: {len(folder)} string: {folder}")


# A fatal end in a window opened for the program would close it unread:
# it waits for a key, as a missing DATA folder does; a batch run does not.
@pytest.mark.parametrize("batch", [False, True])
def test_a_fatal_list_line_at_a_terminal_waits_for_a_key(spawn, game, brannoway, batch):
    game.filelist(game.folder(b"Sub") + b" items\n" + game.folder(b"Sub") + b"\n")
    command, *args = program_command(brannoway)
    child = spawn(command, args + (["--batch"] if batch else []))
    screen = Screen(child)
    if batch:
        screen.wait_for(fatal_screen(game))
        child.expect(pexpect.EOF, timeout=20)
        screen.stream.feed(child.before)
        assert screen.text().endswith(fatal_screen(game))
    else:
        screen.wait_for(fatal_screen(game) + "\n\nPress any key to exit.")
        screen.pump(1.0)
        assert not screen.ended
        if not WINE:
            await_key_read(child)
        child.send(b"x")
        child.expect(pexpect.EOF, timeout=20)
    child.close()
    assert child.exitstatus == 1
    assert game.output("items") == b"item_01\r\n"


# The terminal is put back, and nothing the key sent is left for the
# shell (the second byte of a character beyond ASCII).
@native_only
@pytest.mark.parametrize("key", [b"x", "é".encode()])
def test_a_fatal_end_puts_the_terminal_back(spawn, game, brannoway, key):
    game.filelist(b"Sub\n")
    script = AROUND_PROGRAM + '; if read -r -t 1 -n 1 rest; then echo "left=[$rest]"; else echo "left=none"; fi'
    child = spawn_in_shell(spawn, brannoway, script)
    child.expect_exact(b"Press any key to exit.")
    await_key_read(child)
    child.send(key)
    child.expect(rb"status=(\d+)\r\n")
    assert child.match.group(1) == b"1"
    child.expect(rb"left=(.*)\r\n")
    assert child.match.group(1) == b"none"
    child.expect(pexpect.EOF)
    assert_settings_kept(game)


F12 = b"\x1b[24~"
CTRL_UP = b"\x1b[1;5A"


# "Press any key to exit." takes any key, those the final wait passes
# over among them.
@pytest.mark.parametrize("key", [
    pytest.param(F12, id="f12"),
    pytest.param(CTRL_UP, id="ctrl-up"),
    pytest.param("é".encode(), id="beyond-ascii"),
])
def test_any_key_ends_the_wait_after_a_missing_data_folder(spawn, game, brannoway, key):
    command, *args = program_command(brannoway)
    child = spawn(command, args + ["--data-root", game.host_path(game.cwd.parent / "no such DATA")], columns=600,
                  env_extra={"LANG": "C.UTF-8"})
    screen = Screen(child, columns=600)
    screen.wait_for("Press any key to exit.")
    if not WINE:
        await_key_read(child)
    child.send(key)
    child.expect(pexpect.EOF, timeout=20)
    child.close()
    assert child.exitstatus == 2


# Killed while its second export waits on its input (a FIFO nobody
# writes), a batch run's log names the file it was on.
@native_only
def test_a_log_shows_the_export_a_killed_run_was_on(game, tmp_path):
    game.ini("Sub", "items", b"[Item]\nnickname = item\n")
    os.mkfifo(game.data / "Sub" / "stalled.ini")
    game.filelist(b"Sub items\nSub stalled\n")
    log = tmp_path / "log"
    with open(log, "wb") as out:
        child = subprocess.Popen(program_command(game.program) + ["--batch"], cwd=game.cwd, stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=subprocess.DEVNULL, env={**os.environ, **game.env_vars},
                                 start_new_session=True)
    try:
        deadline = time.monotonic() + 10
        while b"stalled" not in log.read_bytes() and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.2)
        assert child.poll() is None  # still waiting on the FIFO
    finally:
        child.send_signal(signal.SIGKILL)
        child.wait(timeout=20)
    assert log.read_bytes() == BANNER + b"Processing items.ini...Done!\nProcessing stalled.ini..."
    assert pathlib.Path(game.cwd / "items.txt").read_bytes() == b"item\r\n"
