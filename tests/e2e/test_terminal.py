"""The dialogue at a real terminal (a pseudo-terminal driven by pexpect).

Keys are read from the controlling terminal one at a time, unechoed and
unbuffered, with escape sequences swallowed whole; typed lines get the
terminal's own echo and line editing; and the terminal's settings are put
back after every key and when a signal ends the program mid-key.

The Linux program's output is checked byte for byte. Under Wine the
console is drawn with cursor codes, so the tests that run on both
targets read the screen through a terminal emulator instead."""

import os
import pathlib
import re
import shutil
import signal
import termios
import time

import pexpect
import pyte
import pytest

from conftest import (BANNER, QUESTION, TEST_MARK, WINE, await_path, children_of, descendants_of, native_only,
                      processes_naming, program_command, state_of)
from test_list import LINE_BEYOND_MEMORY, MEMORY_LIMIT_KIB, OUT_OF_MEMORY, sanitized

ITEMS_INI = b"[Item]\nnickname = item_01\n"
ITEMS_TXT = b"item_01\r\n"

DEL = b"\x7f"      # Backspace on most terminals, also their erase character
CTRL_H = b"\x08"   # Backspace on the others
UP = b"\x1b[A"

ANSWERED_YES = b"\n\nEnter blank field to exit\nEnter folder:\n>>"
ANSWERED_NO = b"\n\nDone!"


def tty(text: bytes) -> bytes:
    """Output as it comes out of the terminal, which turns LF into CR LF."""
    return text.replace(b"\n", b"\r\n")


def expect_next(child, text: bytes) -> None:
    """The program's output continues with exactly text: nothing in front."""
    child.expect_exact(text)
    assert child.before == b"", f"unexpected output before {text!r}"


def await_key_read(child) -> None:
    """Returns once the program has put the terminal into its key mode, so
    that what is sent next goes to the program as keys rather than through
    the line discipline. Linux reports the terminal's settings on the
    master side as well."""
    deadline = time.monotonic() + 5
    while termios.tcgetattr(child.child_fd)[3] & (termios.ICANON | termios.ECHO):
        if time.monotonic() > deadline:
            pytest.fail("the program did not start reading a key")
        time.sleep(0.005)


@pytest.fixture
def spawn(game, brannoway):
    """Starts a command at a fresh terminal in the game's working directory.
    Given no command, starts the program itself."""
    game.ini("Sub", "items", ITEMS_INI)
    game.filelist(b"")  # an empty list: nothing is said about it
    children = []

    def start(command=None, args=(), columns=200, env_extra=None):
        env = {"TERM": "xterm", "LANG": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        for name in ("WINEPREFIX", "HOME", TEST_MARK):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(game.env_vars)
        env.update(env_extra or {})
        if command is None:
            command, *args = program_command(brannoway)
        child = pexpect.spawn(command, list(args), cwd=str(game.cwd), env=env,
                              dimensions=(40, columns), timeout=10)
        children.append(child)
        return child

    yield start
    for child in children:
        child.close(force=True)


def start_at_question(spawn):
    child = spawn()
    expect_next(child, tty(BANNER + QUESTION))
    await_key_read(child)
    return child


def type_pair(child, folder_keys, folder_echo):
    """At the folder prompt: types a folder, the name "items" and a blank
    folder, and sees the echo, the export and the end of the typed pairs."""
    child.send(folder_keys)
    expect_next(child, folder_echo + b"Enter name:\r\n>>")
    child.send(b"items\r")
    expect_next(child, tty(b"items\nProcessing items.ini...Done!\n"
                           b"Enter blank field to exit\nEnter folder:\n>>"))
    child.send(b"\r")
    expect_next(child, tty(b"\n\nDone!"))


def finish(child, final_key=b"q"):
    """From "Done!": one key ends the program, successfully."""
    await_key_read(child)
    child.send(final_key)
    expect_next(child, b"\r\n")
    child.expect(pexpect.EOF)
    assert child.before == b""
    child.close()
    assert (child.exitstatus, child.signalstatus) == (0, None)


def answer_no_and_finish(child):
    """At the question: a space answers No, and one key ends the program."""
    await_key_read(child)
    child.send(b" ")
    expect_next(child, tty(ANSWERED_NO))
    finish(child)


# Runs the program from a shell that notes the terminal's settings before
# and after it, starting from settings of its own (no visual erase) so that
# "put back" cannot pass for "set to the usual defaults".
AROUND_PROGRAM = 'stty -echoe; stty -g > before.txt; "$0"; echo "status=$?"; stty -g > after.txt'


# Python ignores SIGPIPE and SIGXFSZ, and an ignored signal stays ignored
# through exec; a user's shell starts with them at their defaults.
AS_A_LOGIN_WOULD = ("import os, signal, sys; signal.signal(signal.SIGPIPE, signal.SIG_DFL); "
                    "signal.signal(signal.SIGXFSZ, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])")


def spawn_in_shell(spawn, brannoway, script, env_extra=None):
    return spawn("/usr/bin/python3", ["-c", AS_A_LOGIN_WOULD, "/bin/bash", "--norc", "--noprofile", "-c", script,
                                      brannoway], env_extra=env_extra)


def assert_settings_kept(game):
    before = (game.cwd / "before.txt").read_text()
    assert re.fullmatch(r"[0-9a-f:]+\n", before)
    assert (game.cwd / "after.txt").read_text() == before


# Keys sent at the closing question in front of Backspace. None of them may
# answer it, show on screen, or leave anything behind for the typed lines.
@native_only
@pytest.mark.parametrize("ignored, backspace", [
    pytest.param(b"", DEL, id="del"),
    pytest.param(b"", CTRL_H, id="ctrl-h"),
    pytest.param(b"xy", DEL, id="letters"),
    pytest.param(b"\r", DEL, id="enter"),
    pytest.param(UP, DEL, id="up"),
    pytest.param(b"\x1bOB", CTRL_H, id="down-ss3"),
    pytest.param(b"\x1b[1;5C", DEL, id="ctrl-right"),
    pytest.param(b"\x1b[15~", DEL, id="f5"),
    pytest.param(b"\x1b[3~", DEL, id="delete"),
    pytest.param(b"\x1b[[A", DEL, id="f1-linux-console"),
    pytest.param(b"\x1b[200~", DEL, id="unknown-sequence"),
    pytest.param(b"\x1b", DEL, id="esc"),
    pytest.param(b"\x1bx", DEL, id="alt-x"),
    pytest.param(b"\x1b\x7f", DEL, id="alt-backspace"),
    pytest.param(b"\x1b\x08", DEL, id="alt-ctrl-h"),
    pytest.param(b"\x1b ", DEL, id="alt-space"),
    pytest.param(b"\x1b[Z", DEL, id="shift-tab"),
    pytest.param(b"\x1b[1;2P\x1b[15;5~\x1b[24;3~", DEL, id="f-keys-with-modifiers"),
])
def test_backspace_answers_question_past_ignored_keys(spawn, game, ignored, backspace):
    child = start_at_question(spawn)
    if ignored.endswith(b"\x1b"):
        # An Esc alone; followed at once by Backspace it would be Alt+Backspace.
        child.send(ignored)
        time.sleep(0.3)
        child.send(backspace)
    else:
        # One write, so that all of it arrives while the program reads keys.
        child.send(ignored + backspace)
    expect_next(child, tty(ANSWERED_YES))

    type_pair(child, b"Sub\r", b"Sub\r\n")
    finish(child)
    assert game.output("items") == ITEMS_TXT


# The key that ends the program is read whole, however many bytes it takes:
# nothing of it is left in the terminal for the shell to read next.
@native_only
@pytest.mark.parametrize("final_key", [
    pytest.param(b"q", id="letter"),
    pytest.param(b"\r", id="enter"),
    pytest.param(UP, id="up"),                    # comes as 224, 72
    pytest.param(b"\x1b[1;5C", id="ctrl-right"),  # comes as 224, 116
    pytest.param(b"\x1b[15~", id="f5"),           # comes as 0, 63
    pytest.param(b"\x1b", id="esc"),
    pytest.param(b"\x1a", id="ctrl-z"),           # a key, not a suspend
    pytest.param(b"\x13", id="ctrl-s"),           # a key, not a stop of the output
    pytest.param(b"\x11", id="ctrl-q"),
    pytest.param(b"\x1b[" + b"1;" * 9 + b"5~", id="long-sequence"),
])
def test_space_declines_and_any_key_ends(spawn, game, brannoway, final_key):
    child = spawn_in_shell(spawn, brannoway,
                           AROUND_PROGRAM + '; IFS= read -r rest; echo "left=[$rest]"')
    expect_next(child, tty(BANNER + QUESTION))
    await_key_read(child)
    child.send(b"x\r" + UP + b"\x1b[3~ ")
    expect_next(child, tty(ANSWERED_NO))
    await_key_read(child)
    child.send(final_key)
    expect_next(child, b"\r\nstatus=0\r\n")
    child.send(b"\r")
    expect_next(child, b"\r\nleft=[]\r\n")
    child.expect(pexpect.EOF)
    assert_settings_kept(game)
    assert not (game.cwd / "items.txt").exists()


@native_only
def test_typed_lines_come_from_redirected_input_keys_from_terminal(spawn, game, brannoway):
    (game.cwd / "typed.txt").write_bytes(b"Sub\nitems\n\n")
    child = spawn("/bin/sh", ["-c", 'exec "$0" < typed.txt', brannoway])
    expect_next(child, tty(BANNER + QUESTION))
    await_key_read(child)
    child.send(DEL)
    # Lines read from the file are not echoed: the prompts follow each other.
    expect_next(child, tty(ANSWERED_YES + b"Enter name:\n>>Processing items.ini...Done!\n"
                           b"Enter blank field to exit\nEnter folder:\n>>\nDone!"))
    finish(child, UP)
    assert game.output("items") == ITEMS_TXT


# A folder line edited at the terminal before Enter: the program gets the
# edited line, while the terminal echoes the keys and the erasing. The
# word erase only works once the extended input processing is back on.
@native_only
@pytest.mark.parametrize("keys, echo", [
    pytest.param(b"Subx\x7f\r", b"Subx\b \b\r\n", id="erase"),
    pytest.param(b"junk\x15Sub\r", b"junk" + b"\b \b" * 4 + b"Sub\r\n", id="kill"),
    pytest.param(b"wrong\x17Sub\r", b"wrong" + b"\b \b" * 5 + b"Sub\r\n", id="word-erase"),
])
def test_typed_line_is_edited_by_terminal(spawn, game, keys, echo):
    child = start_at_question(spawn)
    child.send(DEL)
    expect_next(child, tty(ANSWERED_YES))
    type_pair(child, keys, echo)
    finish(child)
    assert game.output("items") == ITEMS_TXT


# Ctrl-Z on a typed folder ends the input: the folder is taken, and the
# name prompt that follows ends at once, as with an empty name.
@native_only
def test_ctrl_z_on_a_typed_folder_ends_the_typed_pairs(spawn, game):
    child = start_at_question(spawn)
    child.send(DEL)
    expect_next(child, tty(ANSWERED_YES))
    child.send(b"Sub\x1a")
    expect_next(child, tty(b"Sub\nEnter name:\n>>\nDone!"))
    finish(child)
    assert not (game.cwd / "items.txt").exists()


# On a terminal that is not in UTF-8 mode each byte is a character: one
# Backspace takes back one byte, whatever its value.
@native_only
def test_backspace_takes_one_byte_on_a_terminal_not_in_utf8_mode(spawn, game, brannoway):
    child = spawn_in_shell(spawn, brannoway, 'stty -iutf8; "$0"')
    expect_next(child, tty(BANNER + QUESTION))
    await_key_read(child)
    child.send(DEL)
    expect_next(child, tty(ANSWERED_YES))
    type_pair(child, b"Sub\xb5" + DEL + b"\r", b"Sub\xb5\b \b\r\n")
    finish(child)
    assert game.output("items") == ITEMS_TXT


# A signal while the program waits at the closing question: the terminal's
# settings are back as they were, and the signal still ends the program.
# Every signal whose default action ends a program, those that dump core
# included (not SIGSEGV, which the sanitizer build keeps for its own
# reports). The shell traps the signals so that it lives on to report.
ENDING_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE, signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2,
                  signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGPOLL, signal.SIGPWR,
                  signal.SIGSYS, signal.SIGTRAP, signal.SIGABRT, signal.SIGRTMIN, signal.SIGRTMAX]


@native_only
@pytest.mark.parametrize("signo, by_key", [
    pytest.param(signal.SIGINT, b"\x03", id="ctrl-c"),
    pytest.param(signal.SIGQUIT, b"\x1c", id="ctrl-backslash"),
] + [pytest.param(signo, None, id=f"signal-{int(signo)}") for signo in ENDING_SIGNALS])
def test_signal_at_question_restores_terminal(spawn, game, brannoway, signo, by_key):
    child = spawn_in_shell(spawn, brannoway, f"trap : INT QUIT {int(signo)}; ulimit -c 0; " + AROUND_PROGRAM)
    child.expect_exact(tty(QUESTION))
    await_key_read(child)
    if by_key:
        child.send(by_key)
    else:
        os.killpg(child.pid, signo)  # the shell and the program
    child.expect(rb"status=(\d+)\r\n")
    assert b"Done!" not in child.before
    assert int(child.match.group(1)) == 128 + signo
    child.expect(pexpect.EOF)
    assert_settings_kept(game)


# A list line longer than the memory the program may use ends the run with
# its message and status 1, the terminal's settings as they were before (a
# key is sent once the message has come, for an end that waits for one).
@native_only
def test_running_out_of_memory_on_a_list_line_puts_the_terminal_back(spawn, game, brannoway):
    if sanitized(brannoway):
        pytest.skip("the sanitizer build cannot run with its address space limited")
    game.filelist(LINE_BEYOND_MEMORY)
    child = spawn_in_shell(spawn, brannoway, f"ulimit -v {MEMORY_LIMIT_KIB}; " + AROUND_PROGRAM)
    child.expect_exact(OUT_OF_MEMORY)
    child.send(b"x")
    child.expect(rb"status=(\d+)\r\n")
    assert int(child.match.group(1)) == 1
    child.expect(pexpect.EOF)
    assert_settings_kept(game)


# A signal that ends the program while it waits for an input (a FIFO that
# no writer has opened yet, or one whose writer sends nothing) ends it
# there, with the terminal put back: the wait gives way to the signal.
@native_only
@pytest.mark.parametrize("writer", [pytest.param(False, id="open"), pytest.param(True, id="read")])
def test_signal_while_an_input_is_awaited_restores_terminal(spawn, game, brannoway, writer):
    fifo = game.data / "Slow" / "items.ini"
    fifo.parent.mkdir()
    os.mkfifo(fifo)
    game.filelist(b"Slow items\n")
    held = os.open(fifo, os.O_RDWR) if writer else None  # a writer that never writes
    try:
        child = spawn_in_shell(spawn, brannoway, "trap : TERM; " + AROUND_PROGRAM)
        child.expect_exact(b"Processing items.ini...")
        await_key_read(child)
        time.sleep(0.2)  # into the wait
        [program] = children_of(child.pid)
        os.kill(program, signal.SIGTERM)
        child.expect(rb"status=(\d+)\r\n")
        assert int(child.match.group(1)) == 128 + signal.SIGTERM
        child.expect(pexpect.EOF)
        assert_settings_kept(game)
    finally:
        if held is not None:
            os.close(held)


# A signal that comes after the key read looked for recorded signals and
# before its wait began (raised there at a point of the test build) ends the
# program at once, not at the next key.
@native_only
def test_signal_just_before_the_key_wait_ends_the_program_at_once(spawn, game, brannoway):
    child = spawn_in_shell(spawn, brannoway, "trap : TERM; " + AROUND_PROGRAM,
                           env_extra={"BRANNOWAY_TEST_RAISE": f"key-wait:{int(signal.SIGTERM)}"})
    child.expect(rb"status=(\d+)\r\n", timeout=5)
    assert int(child.match.group(1)) == 128 + signal.SIGTERM
    child.expect(pexpect.EOF)
    assert_settings_kept(game)


# A list line without whitespace ends the program by exit, with the
# terminal put back all the same.
@native_only
def test_fatal_list_line_leaves_the_terminal_as_it_was(spawn, game, brannoway):
    game.filelist(b"Sub\n")
    child = spawn_in_shell(spawn, brannoway, AROUND_PROGRAM)
    child.expect_exact(b"index out of range")
    child.send(b" ")  # for a fatal end that waits for a key; else it waits, unread, in the terminal
    child.expect(rb"status=(\d+)\r\n")
    assert int(child.match.group(1)) == 1
    child.expect(pexpect.EOF)
    assert_settings_kept(game)


# The program's output read by a command that ends early: the program dies
# of SIGPIPE at its next write, with the terminal put back.
@native_only
def test_reader_ending_early_leaves_the_terminal_as_it_was(spawn, game, brannoway):
    child = spawn_in_shell(spawn, brannoway, 'stty -echoe; stty -g > before.txt; "$0" | head -c 20; '
                           'echo "status=${PIPESTATUS[0]}"; stty -g > after.txt')
    child.expect_exact(b"Brannoway\r\nBuild 1.0")
    await_key_read(child)
    child.send(b" ")  # the answer's line end goes to the closed pipe
    child.expect(rb"status=(\d+)\r\n")
    assert int(child.match.group(1)) == 128 + signal.SIGPIPE
    child.expect(pexpect.EOF)
    assert_settings_kept(game)


def await_terminal_flag(child, flag, wanted=True):
    deadline = time.monotonic() + 5
    while bool(termios.tcgetattr(child.child_fd)[0] & flag) != wanted:
        if time.monotonic() > deadline:
            pytest.fail(f"the terminal's input flag {flag:#x} did not become {wanted}")
        time.sleep(0.005)


# A converter that puts the terminal back to the usual line mode (as
# `stty sane` does) leaves the program's key mode broken only until it
# ends: Backspace answers the question again.
@native_only
def test_key_mode_comes_back_after_a_converter_that_resets_the_terminal(spawn, game, standin_dir):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    converter = game.cwd.parent / "resetting"
    converter.mkdir()
    (converter / "bini").write_text(f'#!/bin/sh\nstty sane < /dev/tty\nexec "{standin_dir}/bini" "$@"\n')
    (converter / "bini").chmod(0o755)
    child = spawn(env_extra=game.converter_env(str(converter)))
    child.expect_exact(tty(QUESTION))
    await_key_read(child)
    child.send(DEL)
    expect_next(child, tty(ANSWERED_YES))
    type_pair(child, b"Sub\r", b"Sub\r\n")
    finish(child)
    assert game.output("ships") == b"s\r\n"


class Screen:
    """What the terminal shows, read through a terminal emulator."""

    def __init__(self, child, columns=200):
        self.child = child
        self.screen = pyte.Screen(columns, 40)
        self.stream = pyte.ByteStream(self.screen)
        self.ended = False

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while not self.ended and time.monotonic() < deadline:
            try:
                self.stream.feed(self.child.read_nonblocking(65536, timeout=0.05))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                self.ended = True

    def text(self) -> str:
        return "\n".join(line.rstrip() for line in self.screen.display).rstrip("\n")

    def wait_for(self, text: str, seconds=20) -> None:
        """Waits until text stands at the end of what the screen shows."""
        deadline = time.monotonic() + seconds
        while not self.text().endswith(text):
            if self.ended or time.monotonic() > deadline:
                pytest.fail(f"screen does not end with {text!r}:\n{self.text()}")
            self.pump(0.05)

    def type(self, keys: bytes, wait_for: str, as_key=True) -> None:
        """Types keys (once the program reads keys, when as_key) and waits
        for the screen to show wait_for."""
        if as_key and not WINE:
            await_key_read(self.child)
        self.child.send(keys)
        self.wait_for(wait_for)

    def unchanged_after(self, keys: bytes) -> bool:
        before = self.text()
        if not WINE:
            await_key_read(self.child)
        self.child.send(keys)
        self.pump(0.7)
        return self.text() == before


def end_at_final_wait(child, key):
    """At the final wait: key ends the program, successfully."""
    if not WINE:
        await_key_read(child)
    child.send(key)
    child.expect(pexpect.EOF, timeout=20)
    child.close()
    assert child.exitstatus == 0


def screen_of(text: bytes) -> str:
    return text.decode()


@pytest.mark.parametrize("backspace, final_key", [
    pytest.param(DEL, UP, id="del-then-up"),
    pytest.param(CTRL_H, b"q", id="ctrl-h-then-letter"),
])
def test_screen_dialogue_at_a_console(spawn, game, backspace, final_key):
    child = spawn()
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    assert screen.text().startswith(screen_of(BANNER).rstrip("\n"))

    # Neither an arrow nor a letter answers the question, nor shows; nor do
    # Alt+Backspace and Alt+Space.
    assert screen.unchanged_after(UP + b"x")
    assert screen.unchanged_after(b"\x1b\x7f")
    assert screen.unchanged_after(b"\x1b ")
    screen.type(backspace, "Yes\n\nEnter blank field to exit\nEnter folder:\n>>")

    folder = game.folder(b"Sub").decode()
    screen.type(folder.encode() + b"\r", f">>{folder}\nEnter name:\n>>", as_key=False)
    screen.type(b"items\r", ">>items\nProcessing items.ini...Done!\nEnter blank field to exit\nEnter folder:\n>>",
                as_key=False)
    screen.type(b"\r", "Enter folder:\n>>\n\nDone!", as_key=False)

    end_at_final_wait(child, final_key)
    assert game.output("items") == ITEMS_TXT


def test_screen_space_declines(spawn, game):
    child = spawn()
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    screen.type(b" ", "Backspace - Yes\n\nDone!")
    end_at_final_wait(child, b"\x1b[15~")  # F5 ends the wait by its second code
    assert not (game.cwd / "items.txt").exists()


def test_screen_ctrl_c_at_the_question_ends_the_run(spawn, game):
    child = spawn()
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    if not WINE:
        await_key_read(child)
    child.send(b"\x03")
    child.expect(pexpect.EOF, timeout=20)
    screen.stream.feed(child.before)
    assert "Done!" not in screen.text()


# A window opened for the program alone would close with it: with no DATA
# folder the program says so, says that a key ends it, and waits for one.
def test_screen_missing_root_waits_for_a_key(spawn, game, brannoway):
    game.filelist(game.folder(b"Sub") + b" items\n")
    command, *args = program_command(brannoway)
    # The line names a long path: wide enough that the console never wraps it.
    child = spawn(command, args + ["--data-root", game.host_path(game.cwd.parent / "no such DATA")], columns=600)
    screen = Screen(child, columns=600)
    screen.wait_for("; name it with --data-root or BRANNOWAY_DATA_ROOT\n\nPress any key to exit.")
    assert screen.text().startswith(screen_of(BANNER.split(b"Vorthandel DATA folder:")[0]))
    screen.pump(1.0)
    assert not screen.ended
    if not WINE:
        await_key_read(child)
    child.send(b"q")
    child.expect(pexpect.EOF, timeout=20)
    child.close()
    assert child.exitstatus == 2
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt"]


# A batch run has nobody to read it: with no DATA folder it ends at once,
# at a terminal too.
def test_batch_run_without_data_root_ends_without_a_key(spawn, game, brannoway):
    game.filelist(game.folder(b"Sub") + b" items\n")
    command, *args = program_command(brannoway)
    child = spawn(command, args + ["--batch", "--data-root", game.host_path(game.cwd.parent / "no such DATA")],
                  columns=600)
    screen = Screen(child, columns=600)
    screen.wait_for("; name it with --data-root or BRANNOWAY_DATA_ROOT")
    child.expect(pexpect.EOF, timeout=20)
    screen.stream.feed(child.before)
    assert screen.text().endswith("; name it with --data-root or BRANNOWAY_DATA_ROOT")  # no key is asked for
    child.close()
    assert child.exitstatus == 2
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt"]


def expected_dialogue(first_export: str) -> str:
    """The screen after the list's export, Backspace, the folder Sub (as
    this test names it), the name items, and a blank folder."""
    return (screen_of(BANNER) + first_export + screen_of(QUESTION)
            + "\n\nEnter blank field to exit\nEnter folder:\n>>{folder}\nEnter name:\n>>items\n"
            + "Processing items.ini...Done!\nEnter blank field to exit\nEnter folder:\n>>\n\nDone!")


# Keys typed before the program reads them wait, unechoed, for the read
# that takes them: during an export (the converter takes a while here), or
# pasted at the question in one piece. Either way the screen is that of
# keys typed one by one as each prompt comes.
@pytest.mark.parametrize("when", [
    # Under Wine a second Windows program (the converter) puts the terminal
    # into line mode with echo while it runs: Wine's doing, not ours.
    pytest.param("during-export", marks=native_only),
    "pasted-at-question",
])
def test_screen_typed_ahead_keys_wait_for_their_prompt(spawn, game, when):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    child = spawn(env_extra={**game.converter_env(), "BINI_STANDIN_SLEEP_MS": "1500"})
    screen = Screen(child)
    folder = game.folder(b"Sub")
    keys = DEL + folder + b"\r" + b"items\r" + b"\r"
    if when == "during-export":
        screen.wait_for("Processing ships.ini...")
        child.send(keys)
    else:
        screen.wait_for(screen_of(QUESTION))
        if not WINE:
            await_key_read(child)
        child.send(keys)
    screen.wait_for("\n\nDone!")
    converted = "Processing ships.ini...\nbini: converted " + game.converter_arg("Bin", "ships.ini") + "\nDone!\n"
    assert screen.text() == expected_dialogue(converted).format(folder=folder.decode())
    end_at_final_wait(child, b"q")
    assert game.output("items") == ITEMS_TXT


# Erasing keeps the screen the line that will be used: back across a row
# the line wrapped onto, and over a Tab, which takes several columns.
@native_only
@pytest.mark.parametrize("keys", [
    pytest.param(b"Sub" + b"x" * 40 + DEL * 40 + b"\r", id="wrapped-rows"),
    pytest.param(b"Su\t" + DEL + b"b\r", id="tab"),
    pytest.param(b"Sub\tjunk\x17" + DEL + b"\r", id="word-erase-to-a-tab"),
    pytest.param(b"Su" + b"\t" * 5 + b"xyz" + b"\x15Sub\r", id="kill-tabs-across-rows"),
])
def test_screen_shows_the_edited_line(spawn, game, keys):
    child = spawn(columns=20)
    screen = Screen(child, columns=20)
    screen.wait_for("Backspace - Yes")
    screen.type(DEL, "Enter folder:\n>>")
    screen.type(keys, "Enter folder:\n>>Sub\nEnter name:\n>>")


# A converter that reads a line from the console gets it when Enter is
# pressed, while keys typed ahead for the dialogue still wait for it.
def test_converter_reading_a_line_is_answered_with_enter(spawn, game, tmp_path):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"
    child = spawn(env_extra={**game.converter_env(), "BINI_STANDIN_READ_LINE": "1",
                             "BINI_STANDIN_LOG": game.host_path(log)})
    screen = Screen(child)
    screen.wait_for("Processing ships.ini...")
    if not WINE:
        await_terminal_flag(child, termios.ICRNL)
    else:
        screen.pump(1.0)
    child.send(b"answer\r")
    screen.wait_for("\nDone!\n" + screen_of(QUESTION))
    assert log.read_bytes().split(b"\0")[2].rstrip(b"\r") == b"answer"
    if not WINE:
        await_terminal_flag(child, termios.ICRNL, wanted=False)
    screen.type(b" ", "Backspace - Yes\n\nDone!")
    end_at_final_wait(child, b"q")
    assert game.output("ships") == b"s\r\n"


# Keys whose second code lies above 127 do not end the final wait (F11,
# Ctrl-Up); Shift-Tab (0, 15) does.
def test_screen_final_wait_keys(spawn, game):
    child = spawn()
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    screen.type(b" ", "Backspace - Yes\n\nDone!")
    for key in (b"\x1b[23~", b"\x1b[1;5A"):
        assert screen.unchanged_after(key)
        assert not screen.ended, f"{key!r} ended the wait"
    end_at_final_wait(child, b"\x1b[Z")


# A job-control shell of the least kind: runs the program in a process
# group of its own in the foreground, and when it stops, notes the
# terminal's local modes and the states of the program's descendants (once
# they have stopped too, or after two seconds), puts the terminal into line
# mode as a shell would, and continues it in the foreground ("fg").
# MINI_SHELL_JOBS=bg continues it in the background instead ("bg"), and
# =started-bg starts it in the background ("&"); then the next stop ends it.
# MINI_SHELL_SAYS=1 writes a line of its own on the terminal at each stop;
# MINI_SHELL_IGNORE_CONT=1 starts the program with SIGCONT ignored.
MINI_SHELL = r"""
import os, signal, sys, termios, time
def children(pid):
    try:
        found = open(f"/proc/{pid}/task/{pid}/children").read().split()
    except FileNotFoundError:
        return []
    return found + [grandchild for child in found for grandchild in children(child)]
def state(pid):
    try:
        return open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "gone"
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
jobs = os.environ.get("MINI_SHELL_JOBS", "fg")
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)  # as a shell starts its jobs
    if os.environ.get("MINI_SHELL_IGNORE_CONT"):
        signal.signal(signal.SIGCONT, signal.SIG_IGN)
    os.execv(sys.argv[1], [sys.argv[1]])
os.setpgid(pid, pid)
if jobs != "started-bg":
    os.tcsetpgrp(0, pid)
open("program.pid.new", "w").write(str(pid))
os.replace("program.pid.new", "program.pid")  # whole when it appears
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
    modes = termios.tcgetattr(0)
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline and any(state(c) != "T" for c in children(pid)):
        time.sleep(0.01)
    open("stopped-children.txt", "a").write(" ".join(state(c) for c in children(pid)) + "\n")
    open("stopped-modes.txt", "a").write(str(modes[3]) + "\n")
    open("stop-signals.txt", "a").write(f"{os.WSTOPSIG(status)}\n")
    if os.environ.get("MINI_SHELL_SAYS"):
        os.write(1, b"\r\n[stopped]\r\n")  # as a shell notes a stopped job
    if jobs == "started-bg" or (jobs == "bg" and os.path.exists("continued")):
        os.kill(pid, signal.SIGKILL)
        continue
    if jobs == "bg-then-term" and os.path.exists("continued"):
        # Stopped again in the background: ended there, as "kill %1" does.
        stops = len(open("stop-signals.txt").read().split())
        os.kill(pid, signal.SIGTERM if stops == 2 else signal.SIGKILL)
        os.kill(pid, signal.SIGCONT)
        continue
    modes[3] |= termios.ICANON | termios.ECHO
    termios.tcsetattr(0, termios.TCSANOW, modes)
    open("continued", "w").close()
    os.tcsetpgrp(0, os.getpgrp() if jobs in ("bg", "bg-then-term") else pid)
    os.kill(pid, signal.SIGCONT)
open("status.txt", "w").write(str(status))
sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 1)
"""


# A program started with SIGCONT ignored is continued all the same, and
# takes key mode again after a stop of its own.
@native_only
@pytest.mark.parametrize("stop, continue_ignored", [
    (signal.SIGTSTP, False), (signal.SIGSTOP, False), (signal.SIGTSTP, True)])
def test_stopped_and_continued_the_program_reads_keys_again(spawn, game, brannoway, stop, continue_ignored):
    child = spawn("/usr/bin/python3", ["-c", MINI_SHELL, brannoway],
                  env_extra={"MINI_SHELL_IGNORE_CONT": "1"} if continue_ignored else None)
    child.expect_exact(tty(QUESTION))
    await_key_read(child)
    await_path(game.cwd / "program.pid")
    pid = int((game.cwd / "program.pid").read_text())
    os.kill(pid, stop)
    deadline = time.monotonic() + 5
    while not (game.cwd / "stopped-modes.txt").exists():
        assert time.monotonic() < deadline, "the program did not stop"
        time.sleep(0.02)
    if stop == signal.SIGTSTP:
        # While stopped, the terminal is as the user had it.
        modes = int((game.cwd / "stopped-modes.txt").read_text())
        assert modes & termios.ICANON and modes & termios.ECHO
    answer_no_and_finish(child)  # key mode again after the continue


# Each stop gives the terminal back, the second as the first: the stop's
# catching is put back after each continue.
@native_only
def test_each_stop_gives_the_user_the_terminal(spawn, game, brannoway):
    child = spawn("/usr/bin/python3", ["-c", MINI_SHELL, brannoway])
    child.expect_exact(tty(QUESTION))
    await_path(game.cwd / "program.pid")
    pid = int((game.cwd / "program.pid").read_text())
    for stops in (1, 2):
        await_key_read(child)  # key mode again after the continue
        os.kill(pid, signal.SIGTSTP)
        await_stops(game, stops)
        modes = int((game.cwd / "stopped-modes.txt").read_text().split()[-1])
        assert modes & termios.ICANON and modes & termios.ECHO, f"stop {stops}: the terminal is in key mode"
    answer_no_and_finish(child)


# Stopped at a key read and continued in the background, the program stops
# there at its next read; ended by a signal then, it ends without setting
# the terminal, which would stop it once more (SIGTTOU) instead of ending.
@native_only
def test_signal_in_the_background_after_a_stop_ends_the_program(spawn, game, brannoway):
    child = spawn("/usr/bin/python3", ["-c", MINI_SHELL, brannoway], env_extra={"MINI_SHELL_JOBS": "bg-then-term"})
    child.expect_exact(tty(QUESTION))
    await_key_read(child)
    await_path(game.cwd / "program.pid")
    os.kill(int((game.cwd / "program.pid").read_text()), signal.SIGSTOP)
    child.expect(pexpect.EOF)
    stops = [int(line) for line in (game.cwd / "stop-signals.txt").read_text().split()]
    assert stops == [signal.SIGSTOP, signal.SIGTTIN]
    status = int((game.cwd / "status.txt").read_text())
    assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGTERM


# Stopped and continued while a folder is typed, the program shows the
# prompt and the part typed so far again, below what the shell wrote, and
# the line goes on from there: Enter exports the whole of it.
@native_only
def test_prompt_and_typed_part_come_back_after_a_continue(spawn, game, brannoway):
    child = spawn("/usr/bin/python3", ["-c", MINI_SHELL, brannoway], env_extra={"MINI_SHELL_SAYS": "1"})
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    screen.type(DEL, "Enter folder:\n>>")
    screen.type(b"Su", "Enter folder:\n>>Su")
    await_path(game.cwd / "program.pid")
    os.kill(int((game.cwd / "program.pid").read_text()), signal.SIGTSTP)
    screen.wait_for("Enter folder:\n>>Su\n[stopped]\n>>Su")
    screen.type(b"b\r", "[stopped]\n>>Sub\nEnter name:\n>>")
    screen.type(b"items\r", ">>items\nProcessing items.ini...Done!\nEnter blank field to exit\nEnter folder:\n>>")
    screen.type(b"\r", "\n\nDone!")
    end_at_final_wait(child, b"q")
    assert game.output("items") == ITEMS_TXT


# The signals caught while the converter ran are handed back to the
# terminal's catching afterwards: a signal at the question still puts the
# terminal back before it ends the program.
@native_only
@pytest.mark.parametrize("signo, by_key", [
    pytest.param(signal.SIGTERM, None, id="sigterm"),
    pytest.param(signal.SIGINT, b"\x03", id="ctrl-c"),
])
def test_signal_at_question_after_a_conversion_restores_terminal(spawn, game, brannoway, signo, by_key):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(b"Bin ships\n")
    child = spawn_in_shell(spawn, brannoway, f"trap : INT {int(signo)}; " + AROUND_PROGRAM,
                           env_extra=game.converter_env())
    child.expect_exact(tty(QUESTION))
    await_key_read(child)
    if by_key:
        child.send(by_key)
    else:
        [program] = children_of(child.pid)
        os.kill(program, signo)
    child.expect(rb"status=(\d+)\r\n")
    assert int(child.match.group(1)) == 128 + signo
    child.expect(pexpect.EOF)
    assert_settings_kept(game)
    assert game.output("ships") == b"s\r\n"


def await_stops(game, count, seconds=10):
    """What the mini shell noted of the children at the program's first
    count stops: one line of states for each."""
    path = game.cwd / "stopped-children.txt"
    deadline = time.monotonic() + seconds
    while not path.exists() or len(path.read_text().splitlines()) < count:
        assert time.monotonic() < deadline, "the program did not stop"
        time.sleep(0.02)
    return path.read_text().splitlines()


def await_terminal_modes(child, wanted, seconds=5):
    """Waits until the terminal's input and local flags are as wanted says:
    a dictionary of (index in tcgetattr, flag) to whether it is set."""
    deadline = time.monotonic() + seconds
    while True:
        attributes = termios.tcgetattr(child.child_fd)
        if all(bool(attributes[where] & flag) == on for (where, flag), on in wanted.items()):
            return
        if time.monotonic() > deadline:
            pytest.fail(f"the terminal's modes did not become {wanted}")
        time.sleep(0.005)


LENT_TO_THE_CONVERTER = {(3, termios.ICANON): False, (0, termios.ICRNL): True}


def await_converter(program):
    """The converter's process id once the program has started it: forked
    and turned into the converter, which the terminal's lent modes alone
    do not tell (the terminal is lent before the converter is forked)."""
    deadline = time.monotonic() + 5
    while True:
        for child in descendants_of(program):
            try:
                if pathlib.Path(f"/proc/{child}/comm").read_text() == "bini\n":
                    return child
            except FileNotFoundError:
                pass
        assert time.monotonic() < deadline, "the converter did not start"
        time.sleep(0.01)


# Stopped while the converter waits for a line (by Ctrl-Z, which the
# converter's terminal takes for a stop, by SIGTSTP to the program alone,
# or by SIGSTOP to both, which neither can see), both stop; the program
# continued, both go on, and Enter ends the converter's line again.
@native_only
@pytest.mark.parametrize("stop", ["ctrl-z", "kill", "stop-both"])
def test_converter_stops_and_continues_with_the_program(spawn, game, brannoway, tmp_path, stop):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(b"Bin ships\n")
    log = tmp_path / "bini.log"
    child = spawn("/usr/bin/python3", ["-c", MINI_SHELL, brannoway],
                  env_extra={**game.converter_env(), "BINI_STANDIN_READ_LINE": "1", "BINI_STANDIN_LOG": str(log)})
    child.expect_exact(b"Processing ships.ini...")
    await_terminal_modes(child, LENT_TO_THE_CONVERTER)
    await_path(game.cwd / "program.pid")
    pid = int((game.cwd / "program.pid").read_text())
    converter = await_converter(pid)
    if stop == "ctrl-z":
        child.send(b"\x1a")
    elif stop == "kill":
        os.kill(pid, signal.SIGTSTP)
    else:
        os.kill(converter, signal.SIGSTOP)
        os.kill(pid, signal.SIGSTOP)
    assert await_stops(game, 1) == ["T T"]  # the converter, and the watch between it and the program
    await_terminal_modes(child, LENT_TO_THE_CONVERTER)  # once continued
    deadline = time.monotonic() + 2
    while state_of(converter) == "T":
        assert time.monotonic() < deadline, "the converter was not continued"
        time.sleep(0.01)
    child.send(b"answer\r")
    child.expect_exact(tty(b"Done!\n" + QUESTION))
    assert log.read_bytes().split(b"\0")[2] == b"answer"
    answer_no_and_finish(child)
    assert game.output("ships") == b"s\r\n"


# A signal to the program alone while the converter runs: the converter
# ends too, its text is removed, and the terminal is as it was.
@native_only
def test_program_ended_at_a_terminal_while_the_converter_runs(spawn, game, brannoway):
    binary = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(b"Bin ships\n")
    child = spawn_in_shell(spawn, brannoway, AROUND_PROGRAM,
                           env_extra={**game.converter_env(), "BINI_STANDIN_WAIT_MS": "30000"})
    await_path(binary.with_name("ships.ini.txt"))
    [program] = children_of(child.pid)
    family = descendants_of(program)
    os.kill(program, signal.SIGTERM)
    child.expect(rb"status=(\d+)\r\n")
    assert int(child.match.group(1)) == 128 + signal.SIGTERM
    child.expect(pexpect.EOF)
    assert_settings_kept(game)
    assert not binary.with_name("ships.ini.txt").exists()
    deadline = time.monotonic() + 3
    while any(state_of(member) not in (None, "Z") for member in family):
        assert time.monotonic() < deadline, "the converter outlived the program"
        time.sleep(0.02)


def ends_within(pid, seconds) -> bool:
    deadline = time.monotonic() + seconds
    while state_of(pid) not in (None, "Z"):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


# Ctrl-C while a converter runs that ignores it (on Windows, the console's
# control events) and has written its text, or would write it late: the
# program ends soon all the same, the converter with it, and no converted
# text is left, then or after the converter's delay; in a batch run too,
# which leaves the terminal alone. (Under Wine the terminal's end of input
# can come later than the program's end: Wine's own background programs
# may hold the terminal a while.)
@pytest.mark.parametrize("converter_delay, batch", [
    pytest.param("BINI_STANDIN_WAIT_MS", False, id="written-then-waits"),
    pytest.param("BINI_STANDIN_SLEEP_MS", False, id="writes-late"),
    pytest.param("BINI_STANDIN_WAIT_MS", True, id="batch-written-then-waits"),
])
def test_ctrl_c_while_a_converter_that_ignores_it_runs(spawn, game, brannoway, tmp_path, converter_delay, batch):
    delay_ms = 4000
    binary = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    text = binary.with_name("ships.ini.txt")
    started = tmp_path / "converter-started"
    game.filelist(game.folder(b"Bin") + b" ships\n")
    command, *args = program_command(brannoway)
    child = spawn(command, args + (["--batch"] if batch else []),
                  env_extra={**game.converter_env(), "BINI_STANDIN_IGNORE_ENDING": "1",
                             "BINI_STANDIN_STARTED": game.host_path(started), converter_delay: str(delay_ms)})
    await_path(started, seconds=20)
    if converter_delay == "BINI_STANDIN_WAIT_MS":
        await_path(text)
    assert len(processes_naming(game.converter_arg("Bin", "ships.ini"))) == 1
    child.send(b"\x03")
    sent = time.monotonic()
    assert ends_within(child.pid, 1.5), "the user waited for the converter"
    child.expect(pexpect.EOF, timeout=20)
    child.close()
    if not WINE:
        assert child.signalstatus == signal.SIGINT
    time.sleep(max(0.0, sent + delay_ms / 1000 + 0.5 - time.monotonic()))
    assert not processes_naming(game.converter_arg("Bin", "ships.ini"))
    assert not text.exists()


# A run in the background (started with "&", or sent there by a stop and
# "bg" while the converter runs) never sets the terminal, which would stop
# it: it exports its list, and stops only when it reads a key.
@native_only
@pytest.mark.parametrize("jobs", ["started-bg", "bg"])
def test_run_in_the_background_exports_its_list_before_it_stops(spawn, game, brannoway, jobs):
    binary = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(b"Bin ships\nSub items\n")
    child = spawn("/usr/bin/python3", ["-c", MINI_SHELL, brannoway],
                  env_extra={**game.converter_env(), "MINI_SHELL_JOBS": jobs,
                             "BINI_STANDIN_WAIT_MS": "1000" if jobs == "bg" else "0"})
    if jobs == "bg":
        await_path(binary.with_name("ships.ini.txt"))
        await_path(game.cwd / "program.pid")  # the shell writes it after the fork
        os.kill(int((game.cwd / "program.pid").read_text()), signal.SIGTSTP)
        assert await_stops(game, 1) == ["T T"]
    await_stops(game, 2 if jobs == "bg" else 1)
    child.expect(pexpect.EOF)
    assert game.output("ships") == b"s\r\n"
    assert game.output("items") == ITEMS_TXT
    assert QUESTION.replace(b"\n", b"\r\n") in child.before


@native_only
def test_file_being_read_shows_on_the_screen(spawn, game):
    fifo = game.data / "Slow" / "items.ini"
    fifo.parent.mkdir()
    os.mkfifo(fifo)
    game.filelist(b"Slow items\n")
    child = spawn()
    # The program waits for the file's writer; its line is on the screen.
    expect_next(child, tty(BANNER) + b"Processing items.ini...")
    with open(fifo, "wb") as writer:
        writer.write(b"[Item]\nnickname = slow\n")
    expect_next(child, b"Done!\r\n")
    child.expect_exact(tty(QUESTION))
    answer_no_and_finish(child)
    assert game.output("items") == b"slow\r\n"


# A program started with SIGINT or SIGHUP ignored (nohup, a background job)
# keeps them ignored while it waits for a key.
@native_only
@pytest.mark.parametrize("signo", [signal.SIGINT, signal.SIGHUP])
def test_ignored_signals_stay_ignored_at_a_key_wait(spawn, game, brannoway, signo):
    child = spawn("/usr/bin/python3", ["-c", f"import os, signal, sys; signal.signal({int(signo)}, signal.SIG_IGN); "
                                       "os.execv(sys.argv[1], sys.argv[1:])", brannoway])
    child.expect_exact(tty(QUESTION))
    await_key_read(child)
    os.kill(child.pid, signo)
    time.sleep(0.3)
    assert child.isalive()
    child.send(b" ")
    expect_next(child, tty(ANSWERED_NO))
    finish(child)


# Folders and names typed at the console in other alphabets reach the files
# as typed, and the console line shows them so.
@pytest.mark.parametrize("folder, name", [
    pytest.param("Café", "items", id="folder"),
    pytest.param("Sub", "Zoë", id="name"),
    pytest.param("Книги", "žluť", id="beyond-the-code-pages"),
])
def test_screen_typed_names_in_any_alphabet(spawn, game, folder, name):
    game.ini(folder, name, b"[Item]\nnickname = typed\n")
    child = spawn(env_extra={"LANG": "C.UTF-8"})
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    screen.type(DEL, "Enter folder:\n>>")
    typed_folder = game.folder(folder.encode()).decode()
    screen.type(typed_folder.encode() + b"\r", f">>{typed_folder}\nEnter name:\n>>", as_key=False)
    screen.type(name.encode() + b"\r", f">>{name}\nProcessing {name}.ini...Done!\nEnter blank field to exit\n"
                "Enter folder:\n>>", as_key=False)
    screen.type(b"\r", "\n\nDone!", as_key=False)
    end_at_final_wait(child, b"q")
    assert sorted(p.name for p in game.cwd.glob("*.txt")) == sorted([name + ".txt", "filelist.txt"])
    assert game.output(name) == b"typed\r\n"


# Keys typed during the list pass, before the program's first read of a
# key, wait unechoed for their prompts too: the terminal is in key mode
# from the start (under Wine as well, where the console switches the
# terminal only when it is first asked for input). On Linux the list pass
# is too quick to type into; the typed-ahead test with a slow converter
# covers keys typed before the first read there.
@pytest.mark.skipif(not WINE, reason="a list pass slow enough to type into: Wine's console drawing")
def test_screen_keys_typed_during_the_list_pass_wait_for_their_prompt(spawn, game):
    exports = 40
    folder = game.folder(b"Sub")
    game.filelist((folder + b" items\n") * exports)
    child = spawn()
    screen = Screen(child)
    while "Processing items.ini..." not in screen.text():
        assert not screen.ended, screen.text()
        screen.pump(0.02)
    child.send(DEL + folder + b"\r" + b"items\r" + b"\r")
    screen.pump(0.05)
    assert "Any more files" not in screen.text(), "the list pass ended before the keys were typed"
    screen.wait_for("\n\nDone!")
    tail = expected_dialogue("")[len(screen_of(BANNER)):].format(folder=folder.decode())
    assert screen.text().endswith("Processing items.ini...Done!\n" + tail)
    end_at_final_wait(child, b"q")
    assert game.output("items") == ITEMS_TXT


# Characters beyond ASCII at the final wait. Windows: the console delivers
# a key as its code page's character, so one the code page holds above 127
# (é in code page 437) is passed over, and one it lacks (€, ж) comes as '?'
# and ends the wait. Linux: such characters come as UTF-8 bytes above 127.
def test_screen_final_wait_and_characters_beyond_ascii(spawn, game):
    child = spawn(env_extra={"LANG": "C.UTF-8"})
    screen = Screen(child)
    screen.wait_for(screen_of(QUESTION))
    screen.type(b" ", "Backspace - Yes\n\nDone!")
    passed_over = ["é"] if WINE else ["é", "€", "ж"]
    for character in passed_over:
        assert screen.unchanged_after(character.encode())
        assert not screen.ended, f"{character} ended the wait"
    end_at_final_wait(child, "€".encode() if WINE else b"q")


# A batch run at a terminal, with nobody typing: it ends by itself, and the
# terminal is never put into key mode, not even for a moment (the
# converter takes a while here, and the terminal's modes are read all
# along), nor left changed afterwards. Under Wine a program's console puts
# the terminal into raw mode once the keyboard is opened.
def test_batch_run_at_a_terminal_reads_no_key_and_leaves_it_alone(spawn, game, brannoway):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(game.folder(b"Sub") + b" items\n" + game.folder(b"Bin") + b" ships\n")
    script = 'stty -echoe; stty -g > before.txt; "$@"; echo "status=$?"; stty -g > after.txt'
    child = spawn("/bin/bash", ["--norc", "--noprofile", "-c", script, "bash"]
                  + program_command(brannoway) + ["--batch"],
                  env_extra={**game.converter_env(), "BINI_STANDIN_SLEEP_MS": "1500"})
    screen = Screen(child)
    line_modes = set()
    deadline = time.monotonic() + 60
    while not screen.ended:
        assert time.monotonic() < deadline, f"the batch run did not end by itself:\n{screen.text()}"
        screen.pump(0.02)
        try:
            line_modes.add(termios.tcgetattr(child.child_fd)[3] & (termios.ICANON | termios.ECHO))
        except termios.error:
            break
    assert line_modes == {termios.ICANON | termios.ECHO}
    assert "Processing items.ini...Done!" in screen.text()
    assert "Any more files" not in screen.text()
    assert screen.text().endswith("status=0")
    assert_settings_kept(game)
    assert game.output("items") == ITEMS_TXT
    assert game.output("ships") == b"s\r\n"


# A batch run at a terminal set the user's own way (no line editing, CR
# kept as it is, no stop key) never opens or sets the terminal: the
# converter finds the user's settings, not those a loan of the terminal
# gives it (Enter ending a line, Ctrl-Z a stop). strace, where there is one,
# watches the program and the converter for an open of /dev/tty or a
# setting of a terminal.
@native_only
def test_batch_run_leaves_the_terminal_to_the_converter_as_the_user_set_it(spawn, game, brannoway, tmp_path):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.filelist(b"Bin ships\n")
    seen = tmp_path / "terminal.txt"
    trace = tmp_path / "trace.txt"
    strace = ["strace", "-f", "-qq", "-o", str(trace), "-e", "trace=open,openat,ioctl"] if shutil.which("strace") else []
    script = 'stty -icanon -icrnl susp undef; stty -g > before.txt; "$@"; echo "status=$?"; stty -g > after.txt'
    # The sanitizer build's leak check cannot run under strace (ptrace).
    child = spawn("/bin/bash", ["--norc", "--noprofile", "-c", script, "bash", *strace, brannoway, "--batch"],
                  env_extra={**game.converter_env(), "BINI_STANDIN_TERMINAL": str(seen),
                             "ASAN_OPTIONS": "detect_leaks=0"})
    child.expect(rb"status=(\d+)\r\n")
    assert child.match.group(1) == b"0"
    child.expect(pexpect.EOF)
    assert_settings_kept(game)
    iflag, lflag, suspend = map(int, seen.read_text().split())
    assert (lflag & termios.ICANON, iflag & termios.ICRNL, suspend) == (0, 0, 0)
    if strace:
        calls = trace.read_text()
        assert "/dev/tty" not in calls
        assert "TCSETS" not in calls
    assert game.output("ships") == b"s\r\n"


# A stop (kill -TSTP, as from another terminal) while the program waits for
# the writer of a FIFO, the list's or an input's, in the open (no writer
# yet) or in the read (a writer that has sent nothing yet), stops it
# there, as the interactive shell it runs from sees; "fg" continues it
# where it was, and what the FIFO then brings is exported.
@native_only
@pytest.mark.parametrize("awaited, writer", [
    pytest.param("list", False, id="list-open"), pytest.param("list", True, id="list-read"),
    pytest.param("input", False, id="input-open")])
def test_stop_while_a_fifo_is_awaited(spawn, game, brannoway, awaited, writer):
    if awaited == "list":
        fifo, sent = game.cwd / "filelist.txt", b"Sub items\n"
        fifo.unlink()
    else:
        fifo, sent = game.data / "Sub" / "items.ini", ITEMS_INI
        fifo.unlink()
        game.filelist(b"Sub items\n")
    os.mkfifo(fifo)
    held = os.open(fifo, os.O_RDWR) if writer else None  # a writer that has sent nothing yet
    try:
        child = spawn("/bin/bash", ["--norc", "--noprofile", "-i"], env_extra={"PS1": "$ "})
        child.expect_exact("$ ")
        child.sendline(f"'{brannoway}'")
        child.expect_exact(tty(BANNER))
        deadline = time.monotonic() + 5
        while not (programs := children_of(child.pid)):
            assert time.monotonic() < deadline, "the program did not start"
            time.sleep(0.01)
        [program] = programs
        time.sleep(0.2)  # into the wait
        os.kill(program, signal.SIGTSTP)
        child.expect("Stopped", timeout=5)
        assert state_of(program) == "T"
        child.sendline("fg")
        child.expect_exact("fg\r\n")
        deadline = time.monotonic() + 5
        while state_of(program) == "T":
            assert time.monotonic() < deadline, "fg did not continue the program"
            time.sleep(0.01)
        if held is None:
            held = os.open(fifo, os.O_WRONLY)
        os.write(held, sent)
        os.close(held)
        held = None
        child.expect_exact(tty(b"Processing items.ini...Done!\n" + QUESTION) if awaited == "list"
                           else tty(b"Done!\n" + QUESTION))
        answer_no_and_finish_at_shell(child)
        assert game.output("items") == ITEMS_TXT
    finally:
        if held is not None:
            os.close(held)


def answer_no_and_finish_at_shell(child):
    """As answer_no_and_finish, for the program run from an interactive shell."""
    await_key_read(child)
    child.send(b" ")
    expect_next(child, tty(ANSWERED_NO))
    await_key_read(child)
    child.send(b"q")
    child.expect_exact("$ ")
    child.sendline("echo status=$?")
    child.expect(rb"status=(\d+)")
    assert child.match.group(1) == b"0"
