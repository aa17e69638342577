"""The whole run scripted through standard input, with no terminal: keys
and typed lines both come from the piped input."""

import os
import re
import subprocess
import time

import pytest

from conftest import (BANNER, NO_LIST, QUESTION, WINE, banner, failed_count, from_text_mode, native_only,
                      program_command, read_until)

AFTER_NO = b"\n\nDone!\n"  # Space at the closing question, then the final key
MISSING_FILE = b"File not found." if WINE else b"No such file or directory"


def test_scripted_run_with_list_and_typed_pair(game):
    game.ini("Sub", "items", b"[Item]\r\nnickname = item_01\r\nnickname = item_02 ; old\r\n")
    game.ini("Other", "ships", b"[Ship]\nnickname = ship_a\n")
    game.filelist(game.folder(b"Sub") + b" items\r\n")

    result = game.run(b"\b" + game.folder(b"Other") + b"\nships\n\n\n")

    assert result.stdout == (
        BANNER
        + b"Processing items.ini...Done!\n"
        + QUESTION + b"\n\n"
        + b"Enter blank field to exit\nEnter folder:\n>>Enter name:\n>>"
        + b"Processing ships.ini...Done!\n"
        + b"Enter blank field to exit\nEnter folder:\n>>"
        + b"\nDone!\n"
    )
    assert result.stderr == b""
    assert result.returncode == 0
    assert game.output("items") == b"item_01\r\nitem_02 ; old\r\n"
    assert game.output("ships") == b"ship_a\r\n"


@pytest.mark.parametrize("folder, rest, name", [
    (b"Sub", b" items", "items"),
    (b"Sub", b"\titems", "items"),
    (b"Sub", b"  items", " items"),
    (b"", b" items", "items"),
    (b"Sub", b" items\r", "items"),
    (b"Sub", b" my items", "my items"),
])
def test_list_line_is_split_at_its_first_whitespace(game, folder, rest, name):
    game.ini(folder.decode(), name, b"[Item]\nnickname = found\n")
    game.filelist(game.folder(folder) + rest + b"\n")
    result = game.run()
    assert f"Processing {name}.ini...Done!\n".encode() in result.stdout
    assert game.output(name) == b"found\r\n"
    assert result.returncode == 0


def test_trailing_separator_gives_an_empty_name(game):
    game.ini("Sub", "", b"[Item]\nnickname = unnamed\n")
    game.filelist(game.folder(b"Sub") + b" \n")
    result = game.run()
    assert b"Processing .ini...Done!\n" in result.stdout
    assert (game.cwd / ".txt").read_bytes() == b"unnamed\r\n"


def test_list_line_without_whitespace_is_fatal(game):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    sub = game.folder(b"Sub")
    game.filelist(sub + b" items\n" + sub + b"\n" + sub + b" items2\n")
    result = game.run(b" \n")
    assert result.returncode == 1
    assert result.stderr == (
        b'brannoway: line 2 of filelist.txt: "%s" has no space, tab or other whitespace; a folder and a name are '
        b"split at the first whitespace character\nindex out of range: %d string: %s\n" % (sub, len(sub), sub))
    assert result.stdout == BANNER + b"Processing items.ini...Done!\n"


def test_empty_line_ends_the_list(game):
    game.ini("Sub", "first", b"[Item]\nnickname = a\n")
    game.ini("Sub", "second", b"[Item]\nnickname = b\n")
    sub = game.folder(b"Sub")
    game.filelist(sub + b" first\n\n" + sub + b" second\n")
    result = game.run()
    assert b"first.ini" in result.stdout
    assert b"second.ini" not in result.stdout
    assert not (game.cwd / "second.txt").exists()


def test_missing_list_file_is_said_and_goes_straight_to_the_question(game):
    result = game.run(b" x")
    assert result.stdout == BANNER + QUESTION + AFTER_NO
    assert result.stderr == NO_LIST
    assert result.returncode == 0


def test_closing_question_ignores_other_keys(game):
    # Enter, letters, an arrow key's two codes and a high byte come first.
    result = game.run(b"\r\nqx\xe0H\xff \n")
    assert result.stdout == BANNER + QUESTION + AFTER_NO
    assert result.returncode == 0


def test_end_of_input_counts_as_no_and_ends_the_final_wait(game):
    result = game.run(b"")
    assert result.stdout == BANNER + QUESTION + AFTER_NO
    assert result.returncode == 0


@pytest.mark.parametrize("typed, exported", [
    (b"\b\n", False),                    # empty folder: no name asked
    (b"\b%s\n\n", False),               # empty name: the folder is dropped
    (b"\b%s\nitems\n", True),           # input ends after the pair
])
def test_manual_pass_ends_at_a_blank_field(game, typed, exported):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    if b"%s" in typed:
        typed = typed % game.folder(b"Sub")
    result = game.run(typed)
    assert (b"Processing items.ini" in result.stdout) == exported
    assert (game.cwd / "items.txt").exists() == exported
    assert result.stdout.endswith(b"\nDone!\n")
    assert (b"Enter name:" in result.stdout) == (typed != b"\b\n")
    assert result.returncode == 0


def test_typed_pair_is_taken_whole(game):
    game.ini("My Folder", " odd name ", b"[Item]\nnickname = kept\n")
    result = game.run(b"\b" + game.folder(b"My Folder") + b"\n odd name \n\n")
    assert game.output(" odd name ") == b"kept\r\n"
    assert result.returncode == 0


def test_failed_exports_are_reported_and_the_run_goes_on(game):
    game.ini("Sub", "good", b"[Item]\nnickname = a\n")
    (game.cwd / "missing.txt").write_bytes(b"stale\r\n")
    sub = game.folder(b"Sub")
    game.filelist(sub + b" missing\n" + sub + b" good\n")
    result = game.run()
    assert result.stdout == (
        BANNER + b"Processing missing.ini...Done!\nProcessing good.ini...Done!\n" + QUESTION + AFTER_NO)
    assert result.stderr == (
        b'brannoway: cannot open "' + game.shown(b"Sub", b"missing.ini") + b'": ' + MISSING_FILE + b"\n"
        + failed_count(1, 2))
    assert result.returncode == 2
    assert game.output("missing") == b""
    assert game.output("good") == b"a\r\n"


# A listed file found missing, or found, and then made, made in a new
# folder or renamed to another case at the question: the pair typed there
# finds the file as it is now.
@pytest.mark.parametrize("listed, change, typed", [
    (b"Sub late", "made", b"Sub\nlate"),
    (b"New items", "made in a new folder", b"New\nitems"),
    (b"Sub items", "renamed", b"Sub\nitems"),
])
def test_file_changed_during_the_run_is_found_as_it_is_now(game, listed, change, typed):
    game.ini("Sub", "Other", b"[Item]\nnickname = other\n")
    old = game.ini("Sub", "Items", b"[Item]\nnickname = old\n")
    folder, name = listed.split()
    game.filelist(game.folder(folder) + b" " + name + b"\n")
    env = {**os.environ, **game.env_vars}
    env.pop("WINEPATH", None)
    child = subprocess.Popen(program_command(game.program), cwd=game.cwd, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
    try:
        read_until(child.stdout, b"Backspace - Yes")
        made = b"[Item]\nnickname = now\n"
        if change == "made":
            game.ini("Sub", "LATE", made)
        elif change == "made in a new folder":
            game.ini("NEW", "Items", made)
        else:
            old.rename(old.with_name("ITEMS.INI"))
            old.with_name("ITEMS.INI").write_bytes(made)
        typed_folder, typed_name = typed.split(b"\n")
        _, errors = child.communicate(b"\b" + game.folder(typed_folder) + b"\n" + typed_name + b"\n\n\n", timeout=60)
    finally:
        child.kill()
    if WINE:
        errors = from_text_mode(errors)
    assert game.output(name.decode()) == b"now\r\n"
    if change == "renamed":
        assert errors == b""
        assert child.returncode == 0
    else:
        # The list pass found nothing (on Windows a missing folder has a
        # reason of its own), so the DATA folder is named after it.
        assert errors.startswith(b'brannoway: cannot open "' + game.shown(folder, name + b".ini") + b'": ')
        assert errors.endswith(b"\n" + game.none_below(1) + failed_count(1, 2)) and errors.count(b"\n") == 3
        assert child.returncode == 2


def test_nul_bytes_in_values_are_kept(game):
    game.ini("Sub", "items", b"[Item]\nnickname = a\x00b\r\n")
    game.filelist(game.folder(b"Sub") + b" items\n")
    game.run()
    assert game.output("items") == b"a\x00b\r\n"


def test_list_and_typed_lines_stop_at_byte_1a(game):
    game.ini("Sub", "items", b"[Item]\nnickname = a\x1a\nnickname = b\n")
    sub = game.folder(b"Sub")
    game.filelist(sub + b" items\n\x1a" + sub + b" other\n")
    result = game.run()
    assert game.output("items") == b"a\r\n"
    assert b"other" not in result.stdout


@native_only
def test_input_left_non_blocking_is_waited_for(game):
    """A parent that leaves the pipe non-blocking, and writes a second late."""
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    program = subprocess.Popen(program_command(game.program), cwd=game.cwd, stdin=read_end,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env={**os.environ, **game.env_vars},
                               start_new_session=True)
    os.close(read_end)
    time.sleep(1)
    os.write(write_end, b"\b" + game.folder(b"Sub") + b"\nitems\n\n\n")
    os.close(write_end)
    out, err = program.communicate(timeout=30)
    assert err == NO_LIST
    assert program.returncode == 0
    assert b"Processing items.ini...Done!\n" in out
    assert game.output("items") == b"a\r\n"


@native_only
def test_failing_standard_input_is_reported_once(game):
    game.filelist(b"")
    folder = os.open(game.cwd, os.O_RDONLY)  # opens, but cannot be read
    try:
        result = subprocess.run([game.program], cwd=game.cwd, stdin=folder, capture_output=True, timeout=30,
                                env={**os.environ, **game.env_vars}, start_new_session=True)
    finally:
        os.close(folder)
    assert result.stderr == b"brannoway: cannot read standard input: Is a directory\n"
    assert result.stdout == BANNER + QUESTION + AFTER_NO
    assert result.returncode == 2


def test_high_byte_among_keys_is_not_the_end_of_input(game):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    result = game.run(b"\xff\x80\b" + game.folder(b"Sub") + b"\nitems\n\n")
    assert b"Processing items.ini...Done!\n" in result.stdout
    assert game.output("items") == b"a\r\n"


# In a batch run a list longer than the output's buffer fails its writes
# during the run, and the last flush has nothing left to fail: the end must
# still see that standard output lost what was said.
@native_only
@pytest.mark.parametrize("args, lines", [((), 1), (("--batch",), 1), (("--batch",), 400)])
def test_output_that_never_arrives_is_reported(game, args, lines):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.filelist(b"Sub items\n" * lines)
    with open("/dev/full", "wb") as full:
        result = subprocess.run(program_command(game.program) + list(args), cwd=game.cwd, stdin=subprocess.DEVNULL,
                                stdout=full,
                                stderr=subprocess.PIPE, env={**os.environ, **game.env_vars}, timeout=30,
                                start_new_session=True)
    assert result.stderr == b"brannoway: cannot write standard output: No space left on device\n"
    assert result.returncode == 2
    assert game.output("items") == b"a\r\n"  # the exports themselves went through


# Every way out of a run checks standard output, also one that ends with 2
# for another reason: the lost output is said once, after whatever else
# went wrong. A usage error writes nothing there, and has nothing to lose.
@native_only
@pytest.mark.parametrize("args, listed, status, lost", [
    (["--batch"], b"Sub missing\n", 2, True),                 # an export failed
    (["--batch"], None, 2, True),                              # no list
    (["--batch", "--data-root", "{cwd}/none/"], b"Sub items\n", 2, True),  # no DATA folder
    (["--help"], None, 2, True),
    (["--bogus"], None, 64, False),
])
def test_output_lost_is_told_on_every_way_out(game, args, listed, status, lost):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    if listed is not None:
        game.filelist(listed)
    args = [arg.replace("{cwd}", str(game.cwd)) for arg in args]
    with open("/dev/full", "wb") as full:
        result = subprocess.run(program_command(game.program) + args, cwd=game.cwd, stdin=subprocess.DEVNULL,
                                stdout=full, stderr=subprocess.PIPE, env={**os.environ, **game.env_vars},
                                timeout=30, start_new_session=True)
    told = b"brannoway: cannot write standard output: No space left on device\n"
    assert result.stderr.count(told) == (1 if lost else 0)
    assert result.stderr.endswith(told) == lost
    assert result.returncode == status


@pytest.mark.parametrize("name, shown", [
    (b"a\rb", b"a\\rb"),
    (b"x\x1b[2Jy", b"x\\x1b[2Jy"),
    (b"t\tab\x7f", b"t\\tab\\x7f"),
])
def test_control_bytes_in_a_name_are_shown_escaped(game, name, shown):
    game.filelist(game.folder(b"Sub") + b" " + name + b"\n")
    result = game.run()
    assert result.stderr.startswith(b'brannoway: cannot open "' + game.shown(b"Sub", shown + b".ini") + b'": ')
    assert result.stderr.count(b"\n") == result.stderr.count(b"brannoway: ")


# Names the program writes to standard output, the Processing line's and the
# banner's DATA folder, show their control bytes as problem lines do; any
# other name, spaces and all, as it stands.
RAW_CONTROL_BYTE = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]")


@pytest.mark.parametrize("given, shown", [
    (b"a\rb", b"a\\rb"),
    (b"x\x1b]0;pwned\a\x1b[2Jy", b"x\\x1b]0;pwned\\a\\x1b[2Jy"),
    (b"t\tab\x7f\x01", b"t\\tab\\x7f\\x01"),
    (b"my items", b"my items"),
])
def test_processing_line_shows_control_bytes_escaped(game, given, shown):
    game.ini("Sub", "my items", b"[Item]\nnickname = a\n")
    game.filelist(game.folder(b"Sub") + b" " + given + b"\n")
    result = game.run()
    assert result.stdout == BANNER + b"Processing " + shown + b".ini...Done!\n" + QUESTION + AFTER_NO
    assert (result.returncode == 0) == (given == shown)


# C1 controls, which terminals act on (U+009B as CSI): encoded in UTF-8,
# and as a raw byte that no UTF-8 character holds (on Windows such a list
# is read in the ANSI code page, where 0x9B is an ordinary character). Both
# are escaped on standard output and standard error; names whose UTF-8
# holds the same bytes inside a character (Л is D0 9B) stay as they are.
@pytest.mark.parametrize("given, shown", [
    pytest.param("x\u009b2Jy\u0085".encode(), b"x\\xc2\\x9b2Jy\\xc2\\x85", id="utf-8"),
    pytest.param(b"x\x9b2Jy\x80", b"x\\x9b2Jy\\x80", id="raw", marks=native_only),
    pytest.param("\u041b\u0438\u0441\u0442 \u65e5\u672c Caf\u00e9".encode(), None, id="alphabets"),
])
def test_c1_controls_in_a_name_are_shown_escaped(game, given, shown):
    game.ini("Sub", os.fsdecode(given), b"[Item]\nnickname = a\n")
    game.filelist(game.folder(b"Sub") + b" x" + given + b"\n")  # missing: shown in a problem line too
    result = game.run(b"\b" + game.folder(b"Sub") + b"\n" + given + b"\n\n")  # typed: found
    if shown is None:  # found, by its name as it stands
        assert game.output(os.fsdecode(given)) == b"a\r\n"
        if not WINE:  # in a pipe, Windows shows names in its code page
            assert b"Processing x" + given + b".ini...Done!\n" in result.stdout
            assert b"Processing " + given + b".ini...Done!\n" in result.stdout
            assert b'"' + game.shown(b"Sub", b"x" + given + b".ini") + b'"' in result.stderr
        return
    assert b"Processing x" + shown + b".ini...Done!\n" in result.stdout
    assert b"Processing " + shown + b".ini...Done!\n" in result.stdout
    assert result.stderr.startswith(b'brannoway: cannot open "' + game.shown(b"Sub", b"x" + shown + b".ini") + b'": ')
    assert result.stdout.isascii() and result.stderr.isascii()  # no byte of a C1 control is left


@pytest.mark.parametrize("given, shown", [
    (b"D\x1b[2J\x1b]0;pwned\a", b"D\\x1b[2J\\x1b]0;pwned\\a"),
    (b"C\rDATA", b"C\\rDATA"),
    (b"my DATA", b"my DATA"),
])
@pytest.mark.parametrize("named_by", ["option", "environment"])
def test_banner_shows_control_bytes_of_the_data_folder_escaped(game, given, shown, named_by):
    (game.cwd / os.fsdecode(given) / "Sub").mkdir(parents=True)
    if named_by == "option":
        result = game.run(args=["--data-root", os.fsdecode(given)])
    else:
        result = game.run(env_extra={"BRANNOWAY_DATA_ROOT": os.fsdecode(given)})
    assert result.stdout.startswith(banner(shown + b"\\"))
    assert not RAW_CONTROL_BYTE.search(result.stdout)
    if given == shown:
        assert result.stdout == banner(shown + b"\\") + QUESTION + AFTER_NO


# --batch: the list, and the run ends. Standard input is a pipe that never
# ends: a program that waited for a key there would wait until the timeout.
@pytest.mark.parametrize("listed, status", [
    pytest.param([b"Sub items", b"Bin ships"], 0, id="all-exported"),
    pytest.param([b"Sub missing", b"Sub items"], 2, id="one-failed"),
    pytest.param(None, 2, id="no-list"),
])
def test_batch_run_exports_the_list_and_ends(game, listed, status):
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    game.ini("Bin", "ships", b"BINI\nnickname = s\n")
    if listed is not None:
        game.filelist(b"".join(game.folder(line.split()[0]) + b" " + line.split()[1] + b"\r\n" for line in listed))
    result = game.run(b"", converter="standin", args=["--batch"], input_left_open=True)

    exported = {
        b"items": b"Processing items.ini...Done!\n",
        b"missing": b"Processing missing.ini...Done!\n",
        b"ships": b"Processing ships.ini...\nbini: converted " + game.converter_arg("Bin", "ships.ini").encode()
                  + b"\nDone!\n",
    }
    assert result.stdout == BANNER + b"".join(exported[line.split()[1]] for line in listed or [])
    if listed is None:
        assert result.stderr == b"brannoway: no filelist.txt in the current folder; a batch run has nothing to export\n"
        assert sorted(p.name for p in game.cwd.iterdir()) == []
    elif status == 2:
        assert result.stderr == (
            b'brannoway: cannot open "' + game.shown(b"Sub", b"missing.ini") + b'": ' + MISSING_FILE + b"\n"
            + failed_count(1, 2))
    else:
        assert result.stderr == b""
        assert game.output("ships") == b"s\r\n"
    assert result.returncode == status
    if listed is not None:
        assert game.output("items") == b"a\r\n"


# A list saved as UTF-8 (as Notepad saves it), with or without a byte-order
# mark, or on Windows in the ANSI code page: the same names, the same files.
LIST_ENCODINGS = ["utf-8", "utf-8-sig"] + (["cp1252"] if WINE else [])


@pytest.mark.parametrize("encoding", LIST_ENCODINGS)
def test_list_in_any_encoding_names_the_same_files(game, encoding):
    game.ini("Café", "Zoë", b"[Item]\nnickname = zoe\n")
    game.ini("Sub", "items", b"[Item]\nnickname = a\n")
    listing = game.folder("Café".encode()).decode() + " Zoë\n" + game.folder(b"Sub").decode() + " items\n"
    game.filelist(listing.encode(encoding))
    result = game.run()
    assert result.stderr == b""
    assert result.returncode == 0
    assert sorted(p.name for p in game.cwd.glob("*.txt")) == ["Zoë.txt", "filelist.txt", "items.txt"]
    assert game.output("Zoë") == b"zoe\r\n"
    assert game.output("items") == b"a\r\n"
    # In a pipe the Windows program writes the code page of its console, or
    # without one the ANSI code page.
    shown = "Processing Zoë.ini...Done!\n".encode("cp1252" if WINE else "utf-8")
    assert result.stdout.startswith(BANNER + shown)
