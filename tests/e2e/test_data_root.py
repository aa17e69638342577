"""Where the game's DATA folder is found: --data-root over
BRANNOWAY_DATA_ROOT over the built-in folder, Wine's drives and names
that ignore case on Linux, a missing folder said once, and arguments that
answer without starting a run."""

import os
import subprocess

import pytest

from conftest import BANNER, DATA_SHOWN, QUESTION, WINE, banner, failed_count, native_only, program_command

AFTER_NO = QUESTION + b"\n\nDone!\n"
ITEMS = b"[Item]\nnickname = from_"


def make_root(path, tag: str):
    """A DATA folder whose Sub\\items.ini names its own tag."""
    (path / "Sub").mkdir(parents=True)
    (path / "Sub" / "items.ini").write_bytes(ITEMS + tag.encode() + b"\n")
    return path


@pytest.mark.parametrize("option, environment, used", [
    (None, None, "built-in"),
    (None, "env", "env"),
    ("space", "env", "option"),
    ("equals", "env", "option"),
    ("equals", None, "option"),
])
def test_option_over_environment_over_built_in(game, option, environment, used):
    game.ini("Sub", "items", ITEMS + b"built-in\n")
    roots = game.cwd.parent / "roots"
    env_root = game.host_path(make_root(roots / "env", "env")) + ("/" if not WINE else "\\")
    option_root = game.host_path(make_root(roots / "option", "option")) + ("/" if not WINE else "\\")
    args = {None: [], "space": ["--data-root", option_root], "equals": ["--data-root=" + option_root]}[option]
    env = {"BRANNOWAY_DATA_ROOT": env_root if environment else None}
    game.filelist(b"Sub items\n" if used != "built-in" else game.folder(b"Sub") + b" items\n")

    result = game.run(args=args, env_extra=env)

    shown = {"built-in": DATA_SHOWN, "env": env_root.encode(), "option": option_root.encode()}[used]
    assert result.stdout == banner(shown) + b"Processing items.ini...Done!\n" + AFTER_NO
    assert result.stderr == b""
    assert game.output("items") == b"from_" + used.encode() + b"\r\n"


SEP = "\\" if WINE else "/"


@pytest.mark.parametrize("case", ["no separator", "spaces", "relative", "relative in environment"])
def test_root_as_users_write_it(game, case):
    if case == "spaces":
        where = make_root(game.cwd.parent / "my games" / "Vorthandel DATA", case)
        given = game.host_path(where)
        shown = given + SEP
    elif case == "no separator":
        given = game.host_path(make_root(game.cwd.parent / "elsewhere", case))
        shown = given + SEP
    else:
        make_root(game.cwd / "copy" / "DATA", case)
        given = "copy\\DATA"  # read from the current folder
        shown = given + "\\"
    game.filelist(b"Sub items\n")
    if case == "relative in environment":
        result = game.run(env_extra={"BRANNOWAY_DATA_ROOT": given})
    else:
        result = game.run(args=["--data-root", given])
    assert result.stdout == banner(shown.encode()) + b"Processing items.ini...Done!\n" + AFTER_NO
    assert result.stderr == b""
    assert game.output("items") == b"from_" + case.encode() + b"\r\n"


def test_missing_root_is_said_once_and_the_run_goes_on(game):
    missing = game.cwd.parent / "no such DATA"
    game.filelist(b"Sub items\nSub ships\n")
    result = game.run(args=["--data-root", game.host_path(missing)])
    lines = result.stderr.splitlines()
    assert lines[0].startswith(b'brannoway: cannot find the DATA folder "')
    assert lines[0].endswith(b"; name it with --data-root or BRANNOWAY_DATA_ROOT")
    assert (os.fsencode(missing) if not WINE else game.host_path(missing).encode()) in lines[0]
    assert [line for line in lines if b"DATA folder" in line] == [lines[0]]
    # Each export still reports its own failure, and writes its output.
    assert [line.startswith(b'brannoway: cannot open "') for line in lines[1:3]] == [True, True]
    assert lines[3:] == failed_count(2, 2).splitlines()
    assert b"Processing items.ini...Done!\nProcessing ships.ini...Done!\n" in result.stdout
    assert game.output("items") == b"" and game.output("ships") == b""
    assert result.returncode == 2


def test_root_that_is_a_file_is_said(game):
    not_a_folder = game.cwd.parent / "DATA.txt"
    not_a_folder.write_bytes(b"")
    result = game.run(args=["--data-root", game.host_path(not_a_folder)])
    assert result.stderr.startswith(b'brannoway: cannot find the DATA folder "')
    assert result.stdout.startswith(banner(game.host_path(not_a_folder).encode() + SEP.encode()))


USAGE_CASES = [
    (["--help"], 0, b"Usage: brannoway [--batch] [--data-root DIR]", b""),
    (["-h"], 0, b"Usage: brannoway [--batch] [--data-root DIR]", b""),
    (["--version"], 0, b"brannoway 1.0.0\n", b""),
    (["--batch", "--version"], 0, b"brannoway 1.0.0\n", b""),
    (["--batch", "items"], 64, b"", b'brannoway: unknown argument "items" (see brannoway --help)\n'),
    (["--data-root", "x", "--frobnicate"], 64, b"", b'brannoway: unknown argument "--frobnicate" (see brannoway --help)\n'),
    (["items"], 64, b"", b'brannoway: unknown argument "items" (see brannoway --help)\n'),
    (["--data-root"], 64, b"", b"brannoway: --data-root needs a folder (see brannoway --help)\n"),
    (["--data-root="], 64, b"", b"brannoway: --data-root is empty (see brannoway --help)\n"),
    (["--data-root", ""], 64, b"", b"brannoway: --data-root is empty (see brannoway --help)\n"),
    ([], 64, b"", b"brannoway: BRANNOWAY_DATA_ROOT is empty (see brannoway --help)\n"),
]
if WINE:
    USAGE_CASES.append((["/?"], 0, b"Usage: brannoway [--batch] [--data-root DIR]", b""))


@pytest.mark.parametrize("args, status, out, err", USAGE_CASES)
def test_arguments_that_never_start_a_run(game, args, status, out, err):
    game.ini("Sub", "items", ITEMS + b"x\n")
    listing = game.folder(b"Sub") + b" items\n"
    game.filelist(listing)
    (game.cwd / "items.txt").write_bytes(b"kept\r\n")
    env = dict(os.environ, **game.env_vars)
    env["BRANNOWAY_DATA_ROOT"] = "" if not args else "unused"
    # Keys wait on a pipe that never ends, and in a session of its own the
    # program has no terminal to read them from instead: a program that
    # read a key would still be waiting when the timeout comes.
    keys_read, keys_write = os.pipe()
    try:
        os.write(keys_write, b" \n")
        program = subprocess.Popen(program_command(game.program) + args, cwd=game.cwd, stdin=keys_read,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
        os.close(keys_read)
        stdout, stderr = program.communicate(timeout=60)
    finally:
        os.close(keys_write)
    if WINE:
        stdout, stderr = stdout.replace(b"\r\n", b"\n"), stderr.replace(b"\r\n", b"\n")
    assert program.returncode == status
    assert stdout.startswith(out) if out else stdout == b""
    assert stderr == err
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert (game.cwd / "items.txt").read_bytes() == b"kept\r\n"
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt", "items.txt"]


def test_help_names_every_setting(game):
    result = game.run(args=["--help"])
    for word in (b"--batch", b"--data-root DIR", b"--version", b"--help", b"BRANNOWAY_DATA_ROOT", b"The full manual: ",
                 DATA_SHOWN):
        assert word in result.stdout
    assert (b"WINEPREFIX" in result.stdout) != WINE


# On Linux: Wine's drives, and names that match as on Windows.

@native_only
def test_default_root_in_the_wine_prefix_of_home(game, tmp_path):
    home = tmp_path / "home"
    (home / ".wine" / "dosdevices").mkdir(parents=True)
    (home / ".wine" / "dosdevices" / "c:").symlink_to(game.prefix / "drive_c")
    game.ini("Sub", "items", ITEMS + b"home\n")
    game.filelist(b"Sub items\n")
    result = game.run(env_extra={"WINEPREFIX": None, "HOME": str(home)})
    assert result.stdout == BANNER + b"Processing items.ini...Done!\n" + AFTER_NO
    assert result.stderr == b""
    assert game.output("items") == b"from_home\r\n"


@native_only
def test_names_below_the_root_ignore_case(game):
    (game.data / "EQUIPMENT").mkdir()
    (game.data / "EQUIPMENT" / "Weapons.ini").write_bytes(b"[Gun]\nnickname = gun_01\n")
    game.ini("Sub", "items", b"[Item]\nnickname = exact\n")
    game.ini("SUB", "ITEMS", b"[Item]\nnickname = other_case\n")
    game.filelist(b"Equipment weapons\nSub items\nsub Items\n")
    result = game.run(b"\bequipment\\WEAPONS\nshields\n\n")
    assert result.stderr.count(b"brannoway: ") == 2  # only the missing shields, and the count
    assert result.stderr.endswith(failed_count(1, 4))
    assert b'cannot open "' + game.shown(b"EQUIPMENT\\WEAPONS", b"shields.ini") + b'"' in result.stderr
    assert game.output("weapons") == b"gun_01\r\n"
    assert game.output("items") == b"exact\r\n"  # an exact match wins
    # "sub" matches both SUB and Sub: the first in byte order is taken.
    assert game.output("Items") == b"other_case\r\n"


@native_only
def test_binary_found_ignoring_case_is_converted_where_it_is(game, tmp_path):
    (game.data / "BIN").mkdir()
    binary = game.data / "BIN" / "SHIPS.INI"
    binary.write_bytes(b"BINI\nnickname = ship_a\n")
    game.filelist(b"bin ships\n")
    log = tmp_path / "bini.log"
    result = game.run(converter="standin", env_extra={"BINI_STANDIN_LOG": str(log)})
    existing = game.shown(b"BIN", b"SHIPS.INI")
    assert b"bini: converted " + existing + b"\n" in result.stdout
    assert result.stderr == b""
    assert game.output("ships") == b"ship_a\r\n"
    assert sorted(p.name for p in binary.parent.iterdir()) == ["SHIPS.INI"]


@native_only
def test_problem_line_shows_the_path_in_the_prefix(game):
    game.filelist(b"Equipment weapons\n")
    result = game.run()
    mapped = str(game.prefix) + "/dosdevices/c:/Program Files/Halvenport/Vorthandel/DATA/Equipment/weapons.ini"
    assert result.stderr.startswith(b'brannoway: cannot open "' + mapped.encode() + b'": ')
