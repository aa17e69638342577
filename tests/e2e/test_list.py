"""The list file as people save and feed it: read once, through the file
opened at the start (so a FIFO or a pipe works), each line exported as it
is read, in UTF-16 with a byte-order mark as well as in UTF-8, and only up
to its first empty line; and what a run says about it: where a line
without a separator stands, a line not in the encoding its mark names, a
batch run's list that names nothing, and how many exports failed."""

import codecs
import os
import threading
import time

import pytest

from conftest import BANNER, QUESTION, WINE, await_path, failed_count, native_only

AFTER_NO = QUESTION + b"\n\nDone!\n"
NAMES = (b"first", b"second", b"third")


def listed_files(game):
    """Three INI files and the list naming them."""
    for name in NAMES:
        game.ini("Sub", name.decode(), b"[Item]\nnickname = " + name + b"\n")
    return b"".join(game.folder(b"Sub") + b" " + name + b"\n" for name in NAMES)


@native_only
@pytest.mark.parametrize("kind", ["fifo", "pipe"])
def test_list_that_is_a_fifo_or_a_pipe_is_read_once(game, kind):
    listing = listed_files(game)
    path = game.cwd / "filelist.txt"
    if kind == "fifo":
        # The writer opens as the program does, writes it all and closes.
        os.mkfifo(path)
        threading.Thread(target=path.write_bytes, args=(listing,), daemon=True).start()
        result = game.run(timeout=20)
    else:
        read_end, write_end = os.pipe()
        os.write(write_end, listing)
        os.close(write_end)
        os.symlink(f"/dev/fd/{read_end}", path)
        try:
            result = game.run(timeout=20, pass_fds=(read_end,))
        finally:
            os.close(read_end)
    assert result.stdout == BANNER + b"".join(b"Processing %s.ini...Done!\n" % name for name in NAMES) + AFTER_NO
    assert result.stderr == b""
    assert result.returncode == 0
    for name in NAMES:
        assert game.output(name.decode()) == name + b"\r\n"


# A writer that sends a line, waits until its export is written, and only
# then sends the next: each line is exported while the writer still holds
# the list open. Without a mark the Windows program reads a pipe's lines to
# the first empty one before it knows their encoding.
@pytest.mark.parametrize("mark, codec", [
    pytest.param(b"", "utf-8", id="no-mark", marks=pytest.mark.skipif(WINE, reason="read whole to tell its encoding")),
    pytest.param(codecs.BOM_UTF8, "utf-8", id="utf-8"),
    pytest.param(codecs.BOM_UTF16_LE, "utf-16-le", id="utf-16"),
])
def test_list_from_a_fifo_is_exported_line_by_line(game, mark, codec):
    listing = listed_files(game).decode().splitlines(keepends=True)
    path = game.cwd / "filelist.txt"
    os.mkfifo(path)
    exported_while_open = []

    def write():
        with open(path, "wb", buffering=0) as fifo:
            fifo.write(mark)
            for line, name in zip(listing, NAMES):
                fifo.write(line.replace("\n", "\r\n").encode(codec))
                deadline = time.monotonic() + 10
                output = game.cwd / (name.decode() + ".txt")
                while time.monotonic() < deadline:
                    if output.exists() and output.read_bytes() == name + b"\r\n":
                        exported_while_open.append(name)
                        break
                    time.sleep(0.02)

    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    result = game.run(args=["--batch"], input_left_open=True, timeout=60)
    writer.join(timeout=10)
    assert exported_while_open == list(NAMES)
    assert result.stdout == BANNER + b"".join(b"Processing %s.ini...Done!\n" % name for name in NAMES)
    assert result.stderr == b""
    assert result.returncode == 0


# U+011A and U+010D hold the bytes 0x1A and 0x0D in UTF-16, and U+1D11E is
# a surrogate pair. The line after the empty one would be fatal if read.
@pytest.mark.parametrize("codec, mark", [("utf-16-le", codecs.BOM_UTF16_LE), ("utf-16-be", codecs.BOM_UTF16_BE)],
                         ids=["le", "be"])
@pytest.mark.parametrize("folder, names", [
    pytest.param("Sub", ["items", "ships"], id="ascii"),
    pytest.param("Café", ["Zoë", "Ěčo", "\U0001D11E"], id="beyond-ascii"),
])
def test_utf16_list_with_its_mark_names_the_files(game, codec, mark, folder, names):
    for number, name in enumerate(names):
        game.ini(folder, name, b"[Item]\nnickname = n%d\n" % number)
    listed = game.folder(folder.encode()).decode()
    text = "".join(f"{listed} {name}\r\n" for name in names) + "\r\njunk\r\n"
    game.filelist(mark + text.encode(codec))
    result = game.run()
    assert result.stderr == b""
    assert result.returncode == 0
    assert sorted(p.name for p in game.cwd.glob("*.txt")) == sorted(["filelist.txt"] + [n + ".txt" for n in names])
    for number, name in enumerate(names):
        assert game.output(name) == b"n%d\r\n" % number
    if folder.isascii() or not WINE:  # in a pipe, Windows shows other names in a code page
        shown = b"".join(f"Processing {name}.ini...Done!\n".encode() for name in names)
        assert result.stdout == BANNER + shown + AFTER_NO


@pytest.mark.parametrize("listing", [b"\xef\xbb\xbf", codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE],
                         ids=["utf-8", "utf-16-le", "utf-16-be"])
def test_list_holding_only_a_mark_exports_nothing(game, listing):
    game.filelist(listing)
    result = game.run()
    assert result.stdout == BANNER + AFTER_NO
    assert result.stderr == b""
    assert result.returncode == 0


# A byte-order mark decides the encoding on both systems: a line that is
# not valid in it is told by its number and skipped, and the lines around
# it keep the names the mark says.
@pytest.mark.parametrize("mark, codec, bad, encoding", [
    pytest.param(codecs.BOM_UTF8, "utf-8", b"Na\xefve", "UTF-8", id="utf-8"),
    pytest.param(codecs.BOM_UTF16_LE, "utf-16-le", "Na\ud834ve".encode("utf-16-le", "surrogatepass"), "UTF-16",
                 id="utf-16"),
])
def test_line_not_in_the_encoding_of_the_mark_is_told_and_skipped(game, mark, codec, bad, encoding):
    game.ini("Café", "Zoë", b"[Item]\nnickname = zoe\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub").decode()
    game.filelist(mark + (game.folder("Café".encode()).decode() + " Zoë\r\n").encode(codec)
                  + (sub + " ").encode(codec) + bad + "\r\n".encode(codec) + (sub + " items\r\n").encode(codec))
    result = game.run()
    assert result.stderr == (b"brannoway: line 2 of filelist.txt: not valid %s, the encoding its byte-order mark "
                             b"names; the line is skipped\n" % encoding.encode())
    assert result.returncode == 2
    assert sorted(p.name for p in game.cwd.glob("*.txt")) == ["Zoë.txt", "filelist.txt", "items.txt"]
    assert game.output("Zoë") == b"zoe\r\n"
    assert game.output("items") == b"a\r\n"
    assert result.stdout.endswith(b"Processing items.ini...Done!\n" + AFTER_NO)
    assert b"Na" not in result.stdout


# A batch run exists for its list: one that names nothing (empty, only a
# mark, or an empty first line) is said, and the run fails.
@pytest.mark.parametrize("listing", [b"", codecs.BOM_UTF8, codecs.BOM_UTF16_LE + "\r\nSub items".encode("utf-16-le"),
                                     b"\r\nSub items\r\n"],
                         ids=["empty", "only-a-mark", "utf-16-empty-first-line", "empty-first-line"])
def test_batch_run_whose_list_names_nothing_says_so(game, listing):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.filelist(listing)
    result = game.run(args=["--batch"], input_left_open=True)
    assert result.stdout == BANNER
    assert result.stderr == b"brannoway: filelist.txt lists nothing; a batch run has nothing to export\n"
    assert result.returncode == 2
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt"]


def test_text_after_the_first_empty_line_decides_nothing(game):
    """A UTF-8 list with a note in the ANSI code page after its end: on
    Windows its names are still read as UTF-8, and on both the note is
    never read (a line without whitespace would be fatal)."""
    game.ini("Café", "Zoë", b"[Item]\nnickname = zoe\n")
    listing = game.folder("Café".encode()) + " Zoë\n".encode() + b"\ncaf\xe9\n"
    game.filelist(listing)
    result = game.run()
    assert result.stderr == b""
    assert result.returncode == 0
    assert sorted(p.name for p in game.cwd.glob("*.txt")) == ["Zoë.txt", "filelist.txt"]
    assert game.output("Zoë") == b"zoe\r\n"


# The line without a separator, its number as an editor counts it, and how
# the problem line and the fatal line show it: control characters escaped,
# C0 and C1 alike, any other character as it is. "utf-8-sig" and "utf-16"
# write a byte-order mark.
@pytest.mark.parametrize("codec, lines, number, shown", [
    pytest.param("utf-8", ["Sub items", "Lone"], 2, b"Lone", id="second"),
    pytest.param("utf-8", ["Sub\x1b[2Jx"], 1, b"Sub\\x1b[2Jx", id="escaped"),
    pytest.param("utf-8", ["Sub\x9b2Jx"], 1, b"Sub\\xc2\\x9b2Jx", id="c1-escaped"),
    pytest.param("utf-16", ["Sub items", "Sub items", "Zoë"], 3, "Zoë".encode(), id="utf-16"),
    pytest.param("utf-8-sig", ["Sub items", "Sub", "Sub items"], 2, b"Sub", id="after-a-utf-8-mark"),
])
def test_line_without_separator_is_told_with_its_place_before_the_fatal_line(game, codec, lines, number, shown):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub").decode()
    game.filelist("".join(line.replace("Sub ", sub + " ") + "\r\n" for line in lines).encode(codec))
    result = game.run()
    length = len(lines[number - 1].encode())  # the index is the line's length in UTF-8
    if WINE and not shown.isascii():
        shown = shown.decode().encode("cp1252")  # both lines in a pipe
    assert result.stderr == (
        b'brannoway: line %d of filelist.txt: "%s" has no space, tab or other whitespace; a folder and a name '
        b"are split at the first whitespace character\nindex out of range: %d string: %s\n" % (number, shown, length, shown))
    assert result.returncode == 1
    assert result.stdout == BANNER + b"Processing items.ini...Done!\n" * (number - 1)


# Failed exports among the listed and the typed ones: one line, after every
# other problem and before the last Done!, and none when all went through.
@pytest.mark.parametrize("listed, typed, count", [
    ([b"missing", b"items"], [], failed_count(1, 2)),
    ([b"items"], [b"missing"], failed_count(1, 2)),
    ([b"missing"], [], failed_count(1, 1)),
    ([b"missing", b"gone", b"items"], [b"absent"], failed_count(3, 4)),
    ([b"items"], [b"items"], b""),
], ids=["listed", "typed", "the-only-one", "both-passes", "none-failed"])
def test_failed_exports_are_counted_at_the_end(game, listed, typed, count):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub")
    game.filelist(b"".join(sub + b" " + name + b"\n" for name in listed))
    keys = b"\b" + b"".join(sub + b"\n" + name + b"\n" for name in typed) + b"\n" if typed else b" "
    result = game.run(keys)
    failed = len([name for name in listed + typed if name != b"items"])
    none_listed_found = b"items" not in listed  # said once more, after the list pass
    lines = result.stderr.splitlines(keepends=True)
    assert [line.startswith(b"brannoway: cannot open ") for line in lines] == (
        [True] * failed + [False] * (none_listed_found + bool(count)))
    assert (game.none_below(len(listed)) in lines) == none_listed_found
    assert result.stderr.endswith(count)
    assert result.stdout.endswith(b"\nDone!\n") and b"failed" not in result.stdout
    assert result.returncode == (2 if count else 0)


# A list saved again in place, shorter, while the run reads it: the run has
# read the list's first block when its first file is opened, and that file
# is a FIFO whose writer rewrites the list as one line before it sends the
# file's text. What was left of the block ends in a piece of a line ("Sub
# ab" with 64 KiB blocks; every such piece names a file of the user's here),
# which is not exported: the run says the list changed and fails.
@native_only
def test_list_shortened_while_it_is_read_exports_no_piece_of_a_line(game):
    game.ini("Sub", "abcd", b"[Item]\nnickname = n\n")
    pieces = ["a", "ab", "abc"]
    for piece in pieces:
        game.ini("Sub", piece, b"[Item]\nnickname = wrong\n")
        (game.cwd / (piece + ".txt")).write_bytes(b"mine\n")
    hook = game.data / "Sub" / "hook.ini"
    os.mkfifo(hook)
    listing = game.cwd / "filelist.txt"
    listing.write_bytes(b"Sub hook\r\n" + b"Sub abcd\r\n" * 8000)
    inode = listing.stat().st_ino

    def rewrite_then_feed():
        with open(hook, "wb") as fifo:  # opens once the run opens its first input
            with open(listing, "wb") as saved:  # in place, as an editor saves
                saved.write(b"Sub abcd\r\n")
            fifo.write(b"[Item]\nnickname = h\n")

    writer = threading.Thread(target=rewrite_then_feed, daemon=True)
    writer.start()
    result = game.run(args=["--batch"], timeout=60)
    writer.join(timeout=10)
    assert listing.stat().st_ino == inode
    assert result.stderr == (b"brannoway: filelist.txt became shorter while it was read (saved again during the run); "
                             b"the line its new end cut was not exported; run again to export the list as it is now\n")
    assert result.returncode == 2
    for piece in pieces:
        assert game.output(piece) == b"mine\n"
        assert b"Processing %s.ini" % piece.encode() not in result.stdout
    assert game.output("hook") == b"h\r\n"
    assert game.output("abcd") == b"n\r\n"


# A list line longer than the memory the program may use (its address space
# limited below the line's size) ends the run as a line too long for a
# string does: a message and status 1, and what standard output held, the
# banner here, still reaches the file it was sent to.
MEMORY_LIMIT_KIB = 40000
LINE_BEYOND_MEMORY = b"Sub " + b"a" * (48 << 20) + b"\n"
OUT_OF_MEMORY = b"out of memory: the text being read does not fit in the memory the program may use"


def sanitized(program) -> bool:
    """The sanitizer build reserves more address space than any limit here
    leaves, and its allocator ends a run itself when memory runs out."""
    with open(program, "rb") as built:
        return b"__asan_init" in built.read()


@native_only
def test_list_line_longer_than_memory_allows_ends_the_run_with_its_output(game, brannoway):
    if sanitized(brannoway):
        pytest.skip("the sanitizer build cannot run with its address space limited")
    game.filelist(LINE_BEYOND_MEMORY)
    result = game.run(program="/bin/sh", args=["-c", f'ulimit -v {MEMORY_LIMIT_KIB}; exec "$0" --batch > out.txt',
                                               brannoway])
    assert result.stderr.startswith(OUT_OF_MEMORY), result.stderr
    assert result.stderr.endswith(b"memory\n") and result.stderr.count(b"\n") == 1
    assert result.returncode == 1
    assert (game.cwd / "out.txt").read_bytes() == BANNER


# Windows tells the encoding of a list without a mark from the lines it has
# when the run begins: UTF-8 here. A line added while the run waits for the
# converter, in the code page, is not valid in it: it is told by its number
# and skipped, and the line after it is exported.
@pytest.mark.skipif(not WINE, reason="the encoding of a list without a mark is told on Windows only")
def test_line_added_after_the_encoding_was_told_is_skipped_unless_in_it(game, tmp_path):
    game.ini("Bin", "conv", b"BINI\r\nnickname = c\r\n")
    game.ini("Sub", "Zoë", b"[Item]\nnickname = zoe\n")
    game.ini("Sub", "café", b"[Item]\nnickname = cafe\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub")
    listing = game.cwd / "filelist.txt"
    listing.write_bytes(game.folder(b"Bin") + b" conv\r\n" + sub + " Zoë\r\n".encode())
    started = tmp_path / "started"
    added = tmp_path / "added"

    def add_lines():
        await_path(started, 60)
        with open(listing, "ab") as appended:
            appended.write(sub + b" caf\xe9\r\n" + sub + b" items\r\n")
        added.write_bytes(b"")

    writer = threading.Thread(target=add_lines, daemon=True)
    writer.start()
    result = game.run(args=["--batch"], converter="standin",
                      env_extra={"BINI_STANDIN_STARTED": game.host_path(started),
                                 "BINI_STANDIN_AWAIT": game.host_path(added)})
    writer.join(timeout=10)
    assert result.stderr == (b"brannoway: line 3 of filelist.txt: not valid UTF-8, the encoding the list's lines "
                             b"were in when the run began; the line is skipped; save the list in one encoding, or "
                             b"with a byte-order mark\n")
    assert result.returncode == 2
    assert sorted(p.name for p in game.cwd.iterdir()) == ["Zoë.txt", "conv.txt", "filelist.txt", "items.txt"]
    assert game.output("items") == b"a\r\n"
