"""Files the user owns come through a run intact: no export writes over a
file the run is reading, outputs stay in the current folder, a converted
text that cannot be replaced is never passed off as new, and the converter
never takes the script's answers."""

import os
import socket
import subprocess

import pytest

from conftest import (BANNER, NO_LIST, QUESTION, WINE, failed_count, from_text_mode, native_only, program_command,
                      read_until)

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
    assert result.stderr == refused(game, b"filelist.txt", READING) + failed_count(1, 2)
    assert result.returncode == 2
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert game.output("items") == b"a\r\n"


def test_other_names_for_files_being_read_are_refused(game):
    """A hard link is another name for the same file: the list, the input
    itself, and the converted text of a binary input. That one is refused
    and left as it was; the conversion runs all the same, and replaces and
    removes the old converted text as it does for any binary input."""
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
                             + refused(game, b"ships.txt", READING) + failed_count(3, 3))
    assert result.returncode == 2
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert items.read_bytes() == b"[Item]\nnickname = a\n"
    assert (game.cwd / "ships.txt").read_bytes() == b"nickname = stale\n"
    assert b"Processing ships.ini...\nbini: converted " in result.stdout
    assert not stale.exists()


OUTSIDE_NAMES = [b"..\\notes", b"../notes", b"deeper\\..\\..\\notes"]
OUTSIDE_NAMES += [b"C:\\notes", b"\\notes", b"\\\\server\\share\\notes", b"C:notes"] if WINE else [b"/tmp/notes", b"C:\\notes"]


@pytest.mark.parametrize("name", OUTSIDE_NAMES)
def test_output_outside_the_current_folder_is_refused(game, name):
    (game.cwd / "deeper").mkdir()
    (game.cwd.parent / "notes.txt").write_bytes(b"my notes\n")
    game.filelist(game.folder(b"Sub") + b" " + name + b"\n")
    result = game.run()
    lines = result.stderr.splitlines(keepends=True)
    assert lines[0] == refused(game, name + b".txt", OUTSIDE)
    assert lines[1].startswith(b'brannoway: cannot open "')  # there is no input either
    assert lines[-1] == failed_count(1, 1)
    assert result.returncode == 2
    assert b"Processing " + name + b".ini...Done!\n" in result.stdout
    assert (game.cwd.parent / "notes.txt").read_bytes() == b"my notes\n"


# A refused output refuses only the writing: a binary input is converted
# all the same, the converter's line shows between Processing and Done! as
# for any binary file, and its text is removed; the refused name is left
# as it was. Windows does not refuse a folder: it cannot be created.
@pytest.mark.parametrize("name, problem", [
    pytest.param(b"items", b'brannoway: cannot create "items.txt": ' if WINE
                 else refused(None, b"items.txt", b"it is not a regular file"), id="a-folder"),
    pytest.param(b"..\\items", refused(None, b"..\\items.txt", OUTSIDE), id="outside"),
    pytest.param(b"filelist", refused(None, b"filelist.txt", READING), id="the-list"),
])
def test_refused_output_of_a_binary_input_still_converts_it(game, name, problem):
    (game.data / "Bin").mkdir()
    binary = game.data / "Bin" / (os.fsdecode(name).replace("\\", "/") + ".ini")
    binary.write_bytes(b"BINI\nnickname = never\n")
    (game.cwd / "items.txt").mkdir()
    (game.cwd.parent / "items.txt").write_bytes(b"my notes\n")
    listing = game.folder(b"Bin") + b" " + name + b"\n"
    game.filelist(listing)

    result = game.run(converter="standin")

    folder, _, file = (b"Bin\\" + name).rpartition(b"\\")
    converted = game.converter_arg(folder.decode(), file.decode() + ".ini").encode()
    assert result.stdout == (BANNER + b"Processing " + name + b".ini...\nbini: converted " + converted
                             + b"\nDone!\n" + AFTER_NO)
    assert result.stderr.startswith(problem)
    assert result.stderr.endswith(failed_count(1, 1)) and result.stderr.count(b"\n") == 2
    assert result.returncode == 2
    assert not binary.with_name(binary.name + ".txt").exists()
    assert list((game.cwd / "items.txt").iterdir()) == []
    assert (game.cwd.parent / "items.txt").read_bytes() == b"my notes\n"
    assert (game.cwd / "filelist.txt").read_bytes() == listing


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
    assert result.stderr.decode("cp1252") == (read_refusal + refused(game, name.encode() + b".txt", device)
                                              + failed_count(1, 2)).decode()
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
    assert result.stderr.count(b"\n") == 2
    assert result.stderr.endswith(failed_count(1, 1))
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


def reading_from(path):
    """A preexec_fn that gives the program the file at path as its standard
    input in place of the script's pipe."""
    fd = os.open(path, os.O_RDONLY)
    return lambda: os.dup2(fd, 0)


# Under Wine a standard input handed down from Linux can be read, but every
# question about the file behind it (GetFileInformationByHandle,
# GetFinalPathNameByHandleW, ReOpenFile) fails with ERROR_INVALID_HANDLE,
# and GetFileInformationByHandleEx(FileIdInfo) gives its file number with
# volume 0, where the files the run opens carry their drive's serial: no
# sound comparison, so the file cannot be recognised there. Windows answers.
@pytest.mark.xfail(WINE, reason="Wine: identity of an inherited standard input", strict=True)
def test_standard_input_that_is_a_file_is_not_written(game):
    game.ini("Sub", "answers", b"[Item]\nnickname = a\n")
    answers = game.cwd / "answers.txt"
    typed = b"\b" + game.folder(b"Sub") + b"\nanswers\n\n"
    answers.write_bytes(typed)
    result = game.run(preexec_fn=reading_from(answers))
    assert result.stderr == NO_LIST + refused(game, b"answers.txt", READING) + failed_count(1, 1)
    assert result.returncode == 2
    assert answers.read_bytes() == typed


@pytest.mark.parametrize("typed, saved_as", [(b"filelist", "filelist.txt"), (b"linked", "filelist.txt"),
                                             (b"list", "list.txt")],
                         ids=["by its name", "by a hard link", "through the list's symbolic link"])
def test_list_saved_again_while_the_program_waits_is_not_written(game, brannoway, typed, saved_as):
    """An editor saves by writing a new file and renaming it over the old:
    the list's name then names a file the program never opened, and so do
    any hard link made to that file and, where the list's name is a
    symbolic link, the file it leads to."""
    game.ini("Sub", typed.decode(), b"[Item]\nnickname = never\n")
    game.filelist(b"")
    if saved_as != "filelist.txt":
        os.replace(game.cwd / "filelist.txt", game.cwd / saved_as)
        os.symlink(saved_as, game.cwd / "filelist.txt")
    env = {**os.environ, **game.env_vars}
    env.pop("WINEPATH", None)
    child = subprocess.Popen(program_command(brannoway), cwd=game.cwd, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
    try:
        read_until(child.stdout, b"Backspace - Yes")
        saved = b"Sub other\n"
        (game.cwd / "list.new").write_bytes(saved)
        os.replace(game.cwd / "list.new", game.cwd / saved_as)
        if typed == b"linked":
            os.link(game.cwd / saved_as, game.cwd / "linked.txt")
        _, errors = child.communicate(b"\b" + game.folder(b"Sub") + b"\n" + typed + b"\n\n", timeout=60)
    finally:
        child.kill()
    if WINE:
        errors = from_text_mode(errors)
    assert errors == refused(game, typed + b".txt", READING) + failed_count(1, 1)
    assert child.returncode == 2
    assert (game.cwd / saved_as).read_bytes() == saved


@native_only
def test_symbolic_links_to_files_being_read_are_refused(game):
    """Symbolic links as well as hard links: to the list, to standard input,
    and to the game's file (which, depending on where the data lies, is
    refused as read or as outside; either way it is kept)."""
    items = game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    for name in ("mylist", "typed"):
        game.ini("Sub", name, b"[Item]\nnickname = x\n")
    sub = game.folder(b"Sub")
    listing = sub + b" mylist\n" + sub + b" typed\n" + sub + b" items\n"
    game.filelist(listing)
    typed = game.cwd / "answers"
    typed.write_bytes(b" ")
    os.symlink("filelist.txt", game.cwd / "mylist.txt")
    os.symlink("answers", game.cwd / "typed.txt")
    os.symlink(items, game.cwd / "items.txt")
    result = game.run(preexec_fn=reading_from(typed))
    lines = result.stderr.splitlines(keepends=True)
    assert lines[:2] == [refused(game, b"mylist.txt", READING), refused(game, b"typed.txt", READING)]
    assert lines[2] in (refused(game, b"items.txt", READING), refused(game, b"items.txt", OUTSIDE))
    assert lines[3:] == [failed_count(3, 3)]
    assert result.returncode == 2
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert typed.read_bytes() == b" "
    assert items.read_bytes() == b"[Item]\nnickname = a\n"


def make_links_leaving(game):
    outside = game.cwd.parent / "outside"
    outside.mkdir()
    (outside / "victim.txt").write_bytes(b"mine\n")
    os.symlink("../outside/victim.txt", game.cwd / "w.txt")
    os.symlink("../outside", game.cwd / "linkdir")
    os.symlink(outside / "victim.txt", game.cwd / "absolute.txt")
    os.symlink("w.txt", game.cwd / "hop.txt")
    os.symlink("../outside/new.txt", game.cwd / "dangling.txt")
    (game.cwd / "deeper").mkdir()
    os.symlink("../../outside/victim.txt", game.cwd / "deeper" / "up.txt")
    # A folder whose name starts with the current folder's is not inside it.
    sibling = game.cwd.parent / (game.cwd.name + "2")
    sibling.mkdir()
    (sibling / "victim.txt").write_bytes(b"mine\n")
    os.symlink(sibling / "victim.txt", game.cwd / "sibling.txt")
    return outside


# Under Wine the Windows program meets Linux's links as Windows's own.
@pytest.mark.parametrize("name", [b"w", b"linkdir/z", b"linkdir\\victim", b"absolute", b"hop", b"dangling",
                                  b"deeper\\up", b"sibling"])
def test_symbolic_links_leading_outside_are_refused(game, name):
    outside = make_links_leaving(game)
    game.ini("Sub", name.decode().replace("\\", "/"), b"[Item]\nnickname = a\n")
    game.ini("Sub", "after", b"[Item]\nnickname = b\n")
    game.filelist(game.folder(b"Sub") + b" " + name + b"\n" + game.folder(b"Sub") + b" after\n")
    result = game.run()
    assert result.stderr == refused(game, name + b".txt", OUTSIDE) + failed_count(1, 2)
    assert result.returncode == 2
    assert sorted(p.name for p in outside.iterdir()) == ["victim.txt"]
    assert (outside / "victim.txt").read_bytes() == b"mine\n"
    assert game.output("after") == b"b\r\n"  # the run goes on


@pytest.mark.parametrize("name, written", [
    pytest.param(b"inlink\\items", "deeper/items.txt", id="folder-link"),
    pytest.param(b"same", "deeper/real.txt", id="file-link"),
    pytest.param(b"deeper\\back", "back-target.txt", id="up-and-back"),
])
def test_symbolic_links_staying_inside_keep_working(game, name, written):
    (game.cwd / "deeper").mkdir()
    os.symlink("deeper", game.cwd / "inlink")
    os.symlink("deeper/real.txt", game.cwd / "same.txt")
    os.symlink("../back-target.txt", game.cwd / "deeper" / "back.txt")
    if WINE:
        # Wine hides a link to nothing: it cannot be placed, and is refused.
        (game.cwd / written).write_bytes(b"old\n")
    game.ini("Sub", name.decode().replace("\\", "/"), b"[Item]\nnickname = a\n")
    game.filelist(game.folder(b"Sub") + b" " + name + b"\n")
    result = game.run()
    assert result.returncode == 0, result.stderr
    assert (game.cwd / written).read_bytes() == b"a\r\n"


@native_only
@pytest.mark.parametrize("kind", ["fifo", "fifo with a reader", "socket"])
def test_output_that_is_no_regular_file_is_refused_unwritten(game, kind):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.filelist(game.folder(b"Sub") + b" items\n")
    path = game.cwd / "items.txt"
    reader = None
    if kind.startswith("fifo"):
        os.mkfifo(path)
        if kind == "fifo with a reader":
            reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    else:
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(str(path))
    result = game.run(timeout=20)  # opening a FIFO for writing would wait for a reader
    assert result.stderr == refused(game, b"items.txt", b"it is not a regular file") + failed_count(1, 1)
    assert result.returncode == 2
    if reader is not None:
        assert os.read(reader, 100) == b""  # nothing was written into it
        os.close(reader)
