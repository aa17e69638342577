"""Binary INI files go through the converter `bini`: the stand-in built
beside the program, or small scripts that fail in the ways a real one can."""

import signal
import stat

import pytest

from conftest import BANNER, DATA_ROOT_RELATIVE, QUESTION, run_piped

DATA_SHOWN = b"C:\\Program Files\\Halvenport\\Vorthandel\\DATA\\"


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


def fake_converter(tmp_path, script):
    folder = tmp_path / "fake-bin"
    folder.mkdir(exist_ok=True)
    path = folder / "bini"
    path.write_text("#!/bin/sh\n" + script)
    path.chmod(path.stat().st_mode | stat.S_IEXEC)
    return str(folder)


def test_binary_file_is_converted_exported_and_cleaned_up(brannoway, standin_dir, game, tmp_path):
    binary = game.ini("Bin", "ships", b"BINI\r\nnickname = ship_a\r\n[Ship]\r\nnickname = ship_b\r\n")
    game.filelist(b"Bin ships\n")
    log = tmp_path / "bini.log"

    result = run_piped(brannoway, game.cwd, path_prepend=[standin_dir],
                       env_extra={"BINI_STANDIN_LOG": str(log)})

    converted_arg = str(DATA_ROOT_RELATIVE / "Bin" / "ships.ini")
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
def test_magic_is_the_first_four_non_whitespace_characters(brannoway, standin_dir, game, tmp_path, content):
    game.ini("Bin", "odd", content)
    game.filelist(b"Bin odd\n")
    log = tmp_path / "bini.log"
    result = run_piped(brannoway, game.cwd, path_prepend=[standin_dir],
                       env_extra={"BINI_STANDIN_LOG": str(log)})
    assert len(read_log(log)) == 1
    assert game.output("odd") == b"x\r\n"
    assert result.returncode == 0


@pytest.mark.parametrize("content", [b"[BINI]\nnickname = t\n", b"bini\nnickname = t\n", b"BIN\n"])
def test_text_file_is_never_handed_over(brannoway, standin_dir, game, tmp_path, content):
    text = game.ini("Sub", "plain", content)
    leftover = text.with_name("plain.ini.txt")
    leftover.write_bytes(b"nickname = not ours\n")
    game.filelist(b"Sub plain\n")
    log = tmp_path / "bini.log"
    result = run_piped(brannoway, game.cwd, path_prepend=[standin_dir],
                       env_extra={"BINI_STANDIN_LOG": str(log)})
    assert read_log(log) == []
    assert leftover.exists()
    assert b"Processing plain.ini...Done!\n" in result.stdout


def test_awkward_path_arrives_as_one_argument(brannoway, standin_dir, game, tmp_path):
    folder = "we ird \"q\" & ; $HOME % ^ 'x' `id` *"
    name = "-dash name"
    game.ini(folder, name, b"BINI nickname = first\nnickname = awkward\n")
    log = tmp_path / "bini.log"
    typed = b"\b" + folder.encode() + b"\n" + name.encode() + b"\n\n"
    result = run_piped(brannoway, game.cwd, typed, path_prepend=[standin_dir],
                       env_extra={"BINI_STANDIN_LOG": str(log)})
    assert read_log(log) == [[str(DATA_ROOT_RELATIVE / folder / (name + ".ini"))]]
    assert game.output(name) == b"awkward\r\n"
    assert result.returncode == 0


def test_missing_converter_is_reported(brannoway, game, tmp_path):
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(b"Bin ships\n")
    empty = tmp_path / "empty-bin"
    empty.mkdir()
    result = run_piped(brannoway, game.cwd, env_extra={"PATH": str(empty)})
    assert result.stdout.startswith(BANNER + b"Processing ships.ini...\nDone!\n")
    assert result.stderr == (
        b'brannoway: cannot start bini for "' + DATA_SHOWN + b'Bin\\ships.ini": No such file or directory\n')
    assert result.returncode == 2
    assert game.output("ships") == b""


@pytest.mark.parametrize("script, reason", [
    ('printf "nickname = partial\\n" > "$1.txt"; echo converting; exit 3\n', b"exit status 3"),
    ('printf "nickname = partial\\n" > "$1.txt"; kill -9 $$\n', b"ended by signal 9"),
])
def test_failing_converter_is_reported_and_its_output_still_used(brannoway, game, tmp_path, script, reason):
    binary = game.ini("Bin", "ships", b"BINI\n")
    game.filelist(b"Bin ships\n")
    result = run_piped(brannoway, game.cwd, path_prepend=[fake_converter(tmp_path, script)])
    assert result.stderr == b'brannoway: bini failed on "' + DATA_SHOWN + b'Bin\\ships.ini": ' + reason + b"\n"
    assert result.returncode == 2
    assert game.output("ships") == b"partial\r\n"
    assert not binary.with_name("ships.ini.txt").exists()


def test_stale_converted_text_is_not_exported(brannoway, game, tmp_path):
    binary = game.ini("Bin", "ships", b"BINI\n")
    stale = binary.with_name("ships.ini.txt")
    stale.write_bytes(b"nickname = stale\n")
    game.filelist(b"Bin ships\n")
    result = run_piped(brannoway, game.cwd, path_prepend=[fake_converter(tmp_path, "exit 0\n")])
    assert result.stderr == (
        b'brannoway: cannot open the converted text "' + DATA_SHOWN
        + b'Bin\\ships.ini.txt": No such file or directory\n')
    assert result.returncode == 2
    assert game.output("ships") == b""
    assert not stale.exists()


def test_console_order_with_a_converter_that_talks(brannoway, game, tmp_path):
    game.ini("Bin", "ships", b"BINI\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.filelist(b"Bin ships\nSub items\n")
    script = 'echo "to stdout"; echo "to stderr" >&2; printf "nickname = s\\n" > "$1.txt"\n'
    result = run_piped(brannoway, game.cwd, path_prepend=[fake_converter(tmp_path, script)])
    assert result.stdout.startswith(
        BANNER + b"Processing ships.ini...\nto stdout\nDone!\nProcessing items.ini...Done!\n")
    assert result.stderr == b"to stderr\n"
    assert result.returncode == 0


def test_converter_is_waited_for_when_child_signals_are_ignored(brannoway, standin_dir, game):
    # A parent that ignores SIGCHLD passes that on; the end of the converter
    # must still be seen.
    game.ini("Bin", "ships", b"BINI\nnickname = a\n")
    game.filelist(b"Bin ships\n")
    result = run_piped(brannoway, game.cwd, path_prepend=[standin_dir],
                       preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
    assert result.stderr == b""
    assert result.returncode == 0
    assert game.output("ships") == b"a\r\n"
