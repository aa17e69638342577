"""Files the user owns come through a run intact: no export writes over a
file the run is reading, outputs stay in the current folder, a converted
text that cannot be replaced is never passed off as new, and the converter
never takes the script's answers."""

import os
import subprocess

import pytest

from conftest import BANNER, QUESTION, WINE, native_only

AFTER_NO = QUESTION + b"\n\nDone!\n"


def refused(game, output: bytes, reason: bytes) -> bytes:
    return b'brannoway: will not write "' + output + b'": ' + reason + b"\n"


READING = b"the run is reading that file"
OUTSIDE = b"it is outside the current folder"


def test_name_of_the_list_file_is_refused_and_the_list_read_on(game):
    game.ini("Sub", "filelist", b"[Item]\nnickname = never\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub")
    listing = sub + b" filelist\n" + sub + b" items\n"
    game.filelist(listing)
    result = game.run()
    assert result.stdout == BANNER + b"Processing filelist.ini...Done!\nProcessing items.ini...Done!\n" + AFTER_NO
    assert result.stderr == refused(game, b"filelist.txt", READING)
    assert result.returncode == 2
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert game.output("items") == b"a\r\n"


def test_other_names_for_files_being_read_are_refused(game):
    """A hard link is another name for the same file: the list, the input
    itself, and the converted text of a binary input."""
    items = game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    ships = game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    stale = ships.with_name("ships.ini.txt")
    stale.write_bytes(b"nickname = stale\n")
    sub, binary = game.folder(b"Sub"), game.folder(b"Bin")
    listing = sub + b" other\n" + sub + b" items\n" + binary + b" ships\n"
    game.filelist(listing)
    os.link(game.cwd / "filelist.txt", game.cwd / "other.txt")
    os.link(items, game.cwd / "items.txt")
    os.link(stale, game.cwd / "ships.txt")
    game.ini("Sub", "other", b"[Item]\nnickname = o\n")

    result = game.run(converter="standin")

    assert result.stderr == (refused(game, b"other.txt", READING) + refused(game, b"items.txt", READING)
                             + refused(game, b"ships.txt", READING))
    assert result.returncode == 2
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert items.read_bytes() == b"[Item]\nnickname = a\n"
    assert stale.read_bytes() == b"nickname = stale\n"


OUTSIDE_NAMES = [b"..\\notes", b"../notes", b"deeper\\..\\..\\notes"]
OUTSIDE_NAMES += [b"C:\\notes", b"\\notes", b"\\\\server\\share\\notes", b"C:notes"] if WINE else [b"/tmp/notes", b"C:\\notes"]


@pytest.mark.parametrize("name", OUTSIDE_NAMES)
def test_output_outside_the_current_folder_is_refused(game, name):
    (game.cwd / "deeper").mkdir()
    (game.cwd.parent / "notes.txt").write_bytes(b"my notes\n")
    game.filelist(game.folder(b"Sub") + b" " + name + b"\n")
    result = game.run()
    assert result.stderr == refused(game, name + b".txt", OUTSIDE)
    assert result.returncode == 2
    assert b"Processing " + name + b".ini...Done!\n" in result.stdout
    assert (game.cwd.parent / "notes.txt").read_bytes() == b"my notes\n"


def test_name_with_a_folder_below_keeps_working(game):
    game.ini("Sub/deeper", "items", b"[Item]\nnickname = a\n")
    (game.cwd / "deeper").mkdir()
    game.filelist(game.folder(b"Sub") + b" deeper\\items\n")
    result = game.run()
    assert result.returncode == 0, result.stderr
    assert (game.cwd / "deeper" / "items.txt").read_bytes() == b"a\r\n"


# Every spelling Windows takes for a device: it cuts a name at a colon and
# at its first dot and drops trailing spaces, ignores case, and knows ports
# with superscript digits. Neither the input nor the output is opened, and
# the run goes on with the next file.
@pytest.mark.skipif(not WINE, reason="device names are Windows's")
@pytest.mark.parametrize("name", [
    "con", "NUL", "aux.x", "Com1", "lpt9", "sub\\prn",
    "nul:", "NuL:x", "nul :", "con. .", "aux  .log",
    "COM\u00b9", "lpt\u00b3", "CONIN$", "conout$.x",
])
def test_device_names_are_refused(game, name):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub")
    game.filelist(sub + b" " + name.encode() + b"\n" + sub + b" items\n")
    result = game.run()
    device = b"it names a device"
    read_refusal = b'brannoway: will not read "' + game.shown(b"Sub", name.encode() + b".ini") + b'": ' + device + b"\n"
    assert result.stderr.decode("cp1252") == (read_refusal + refused(game, name.encode() + b".txt", device)).decode()
    assert result.returncode == 2
    assert game.output("items") == b"a\r\n"
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt", "items.txt"]


def make_undeletable(path):
    """A file that not even root can remove."""
    if WINE:
        path.chmod(0o444)  # read-only, which Windows will not delete
        return lambda: path.chmod(0o644)
    if subprocess.run(["chattr", "+i", str(path)], capture_output=True).returncode != 0:
        pytest.skip("this file system cannot make a file immutable")
    return lambda: subprocess.run(["chattr", "-i", str(path)], check=True)


def test_stale_converted_text_that_cannot_be_removed_is_not_exported(game):
    binary = game.ini("Bin", "ships", b"BINI\nnickname = new\n")
    stale = binary.with_name("ships.ini.txt")
    stale.write_bytes(b"nickname = stale\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    undo = make_undeletable(stale)
    try:
        result = game.run(converter="standin", env_extra={"BINI_STANDIN_WRITE": "no"})
    finally:
        undo()
    assert result.stderr.startswith(
        b'brannoway: cannot remove the old converted text "' + game.shown(b"Bin", b"ships.ini.txt") + b'": ')
    assert result.stderr.count(b"\n") == 1
    assert result.returncode == 2
    assert game.output("ships") == b""
    assert stale.read_bytes() == b"nickname = stale\n"


def test_converter_does_not_read_the_scripts_answers(game, tmp_path):
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.filelist(game.folder(b"Bin") + b" ships\n")
    log = tmp_path / "bini.log"
    result = game.run(b"\b" + game.folder(b"Sub") + b"\nitems\n\n", converter="standin",
                      env_extra={"BINI_STANDIN_READ_LINE": "1", "BINI_STANDIN_LOG": game.host_path(log)})
    assert result.returncode == 0, result.stderr
    assert game.output("ships") == b"s\r\n"
    assert game.output("items") == b"a\r\n"
    assert log.read_bytes().split(b"\0")[2] == b""  # the converter read nothing
