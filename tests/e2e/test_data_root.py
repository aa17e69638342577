"""Where the game's DATA folder is found: --data-root over
BRANNOWAY_DATA_ROOT over the built-in folder, Wine's drives and names
that ignore case on Linux, a missing folder said once, and arguments that
answer without starting a run."""

import os
import pathlib
import pwd
import shutil
import subprocess
import tempfile
import time

import pytest

from conftest import (BANNER, DATA_SHOWN, QUESTION, VERSION, WINE, banner, failed_count, from_text_mode, native_only,
                      program_command, read_until, windows_path, wine_prefix, wine_run)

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


MISSING_LINE_END = b"; name it with --data-root or BRANNOWAY_DATA_ROOT\n"


@pytest.mark.parametrize("setting", ["option", "environment", "built-in", "a file"])
def test_missing_root_stops_the_run_before_anything_is_touched(game, installation, setting):
    missing = game.cwd.parent / "no such DATA"
    if setting == "a file":
        missing = game.cwd.parent / "DATA.txt"
        missing.write_bytes(b"")
    given = game.host_path(missing)
    args, env = [], dict(installation.env)  # no game below Program Files
    if setting in ("option", "a file"):
        args = ["--data-root", given]
    elif setting == "environment":
        env["BRANNOWAY_DATA_ROOT"] = given
    listing = b"Sub items\nSub ships\n"
    game.filelist(listing)
    (game.cwd / "items.txt").write_bytes(b"kept\r\n")

    # Standard error on the pipe of standard output: the line must come
    # after the banner that standard output holds until then.
    result = game.run(b"\bSub\nitems\n\n\n", args=args, env_extra=env, one_stream=True)

    shown = DATA_SHOWN if setting == "built-in" else (given + SEP).encode()
    assert result.stdout.startswith(banner(shown) + b'brannoway: cannot find the DATA folder "')
    line = result.stdout[len(banner(shown)):]
    assert line.endswith(MISSING_LINE_END) and line.count(b"\n") == 1
    if setting != "built-in":
        assert b'"' + (given + SEP).encode() + b'": ' in line
    # The system's reason, then more text: no full stop of its own before it.
    assert b".;" not in line
    assert b"Processing" not in result.stdout and QUESTION not in result.stdout
    assert result.returncode == 2
    assert (game.cwd / "filelist.txt").read_bytes() == listing
    assert (game.cwd / "items.txt").read_bytes() == b"kept\r\n"
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt", "items.txt"]


# 32-bit installers put the game below Program Files (x86) on 64-bit
# systems: with no setting, that is where the built-in folder is looked for
# next. A folder that is set is used as given.
X86_SHOWN = b"C:\\Program Files (x86)\\Halvenport\\Vorthandel\\DATA\\"


@pytest.mark.parametrize("installed, setting, used", [
    (["Program Files (x86)"], None, "Program Files (x86)"),
    (["Program Files", "Program Files (x86)"], None, "Program Files"),
    ([], None, None),
    (["Program Files (x86)"], "option", None),
    (["Program Files (x86)"], "environment", None),
])
def test_built_in_root_below_program_files_x86(game, installation, installed, setting, used):
    for program_files in installed:
        installation.install(program_files, program_files)
    # Set, even to the built-in folder, a folder is never replaced by a guess.
    missing = DATA_SHOWN.decode()
    args = ["--data-root", missing] if setting == "option" else []
    env = dict(installation.env, BRANNOWAY_DATA_ROOT=missing if setting == "environment" else None)
    game.filelist(b"Sub items\n")

    result = game.run(args=args, env_extra=env)

    if used:
        shown = X86_SHOWN if used == "Program Files (x86)" else DATA_SHOWN
        assert result.stdout == banner(shown) + b"Processing items.ini...Done!\n" + AFTER_NO
        assert result.stderr == b""
        assert game.output("items") == b"from_" + used.encode() + b"\r\n"
        return
    assert result.returncode == 2
    assert not (game.cwd / "items.txt").exists()
    line = result.stderr
    assert line.startswith(b'brannoway: cannot find the DATA folder "') and line.endswith(MISSING_LINE_END)
    assert result.stdout == banner(DATA_SHOWN)
    built_in, x86 = (DATA_SHOWN, X86_SHOWN) if WINE else (
        f"{installation.prefix}/dosdevices/c:/{where}/Halvenport/Vorthandel/DATA/".encode()
        for where in ("Program Files", "Program Files (x86)"))
    assert line.startswith(b'brannoway: cannot find the DATA folder "' + built_in + b'": ')
    if setting:
        assert b"Program Files (x86)" not in line
    else:
        # The built-in folder is named, and Program Files (x86) as tried too.
        assert b'; also tried "' + x86 + b'" below Program Files (x86): ' in line


# Windows: a quote is never part of a folder. cmd passes the command line
# of a .bat as it is written, and the program takes a backslash before the
# closing quote as part of the folder, not as making the quote part of it,
# so the next option is still one (the system's own split would give one
# argument, the folder ending in '" --batch'). `set NAME="..."` keeps its
# quotes in the value.
QUOTED_FORMS = {
    "backslash": '--data-root "{}\\" --batch',
    "two backslashes": '--data-root "{}\\\\" --batch',
    "no backslash": '--data-root "{}" --batch',
    "equals, backslash": '--data-root="{}\\" --batch',
}


@pytest.mark.skipif(not WINE, reason="cmd and the Windows command line")
@pytest.mark.parametrize("how", [*QUOTED_FORMS, "environment"])
def test_quotes_are_never_part_of_the_folder(game, how):
    folder = game.host_path(make_root(game.cwd.parent / "quoted DATA", how))
    game.filelist(b"Sub items\n")
    if how == "environment":
        result = game.run(args=["--batch"], env_extra={"BRANNOWAY_DATA_ROOT": '"' + folder + '\\"'},
                          input_left_open=True)
    else:
        # Keys wait on a pipe that never ends: a run that lost --batch would
        # ask its question and wait until the timeout.
        script = game.cwd.parent / "export.bat"
        line = f'"{windows_path(game.program)}" ' + QUOTED_FORMS[how].format(folder)
        script.write_bytes(f"@echo off\r\n{line}\r\nexit /b %ERRORLEVEL%\r\n".encode())
        result = game.run(program="cmd", args=["/c", windows_path(script)], input_left_open=True)
    assert result.stdout == banner((folder + "\\").encode()) + b"Processing items.ini...Done!\n"
    assert result.stderr == b""
    assert result.returncode == 0
    assert game.output("items") == b"from_" + how.encode() + b"\r\n"


# Linux: no shell expands ~ after = or in a quoted variable; the program
# does, from HOME.
@native_only
@pytest.mark.parametrize("how", ["option", "option=", "environment"])
def test_tilde_is_the_home_folder(game, tmp_path, how):
    home = tmp_path / "home"
    make_root(home / "games" / "DATA", how)
    given = "~/games/DATA"
    args, env = {"option": (["--data-root", given], {}), "option=": (["--data-root=" + given], {}),
                 "environment": ([], {"BRANNOWAY_DATA_ROOT": given})}[how]
    game.filelist(b"Sub items\n")
    result = game.run(args=args, env_extra={"HOME": str(home), **env})
    assert result.stdout == banner(f"{home}/games/DATA/".encode()) + b"Processing items.ini...Done!\n" + AFTER_NO
    assert result.stderr == b""
    assert game.output("items") == b"from_" + how.encode() + b"\r\n"


@pytest.mark.parametrize("args, used", [
    (["--"], "built-in"),
    (["--data-root", "DATA", "--"], "option"),
    (["--data-root", "elsewhere", "--data-root", "DATA"], "option"),  # the last one counts
])
def test_double_dash_ends_the_options_and_the_last_root_counts(game, args, used):
    make_root(game.cwd / "DATA", "option")
    game.ini("Sub", "items", ITEMS + b"built-in\n")
    game.filelist(game.folder(b"Sub") + b" items\n" if used == "built-in" else b"Sub items\n")
    result = game.run(args=args)
    assert result.stderr == b""
    assert game.output("items") == b"from_" + used.encode() + b"\r\n"


USAGE_CASES = [
    (["--help"], 0, b"Usage: brannoway [--batch] [--data-root DIR]", b""),
    (["--version", "--help"], 0, b"brannoway " + VERSION + b"\n", b""),  # the first wins
    (["--", "x"], 64, b"", b'brannoway: unexpected argument "x" after -- (see brannoway --help)\n'),
    (["--", "--help"], 64, b"", b'brannoway: unexpected argument "--help" after -- (see brannoway --help)\n'),
    (["-h"], 0, b"Usage: brannoway [--batch] [--data-root DIR]", b""),
    (["--version"], 0, b"brannoway " + VERSION + b"\n", b""),
    (["--help", "--version"], 0, b"Usage: brannoway [--batch] [--data-root DIR]", b""),
    (["--batch", "--version"], 0, b"brannoway " + VERSION + b"\n", b""),
    (["--batch", "items"], 64, b"", b'brannoway: unknown argument "items" (see brannoway --help)\n'),
    (["--data-root", "x", "--frobnicate"], 64, b"", b'brannoway: unknown argument "--frobnicate" (see brannoway --help)\n'),
    # Words after a --data-root value: a folder with spaces, not quoted.
    (["--data-root", "C:\\Program", "Files", "(x86)\\Halvenport\\DATA"], 64, b"",
     b'brannoway: unknown argument "Files" (see brannoway --help)\n'
     b'brannoway: a folder with spaces must be quoted: --data-root "C:\\Program Files (x86)\\Halvenport\\DATA"\n'),
    (["--batch", "--data-root=C:\\My", "Games\\DATA", "--batch", "x"], 64, b"",
     b'brannoway: unknown argument "Games\\DATA" (see brannoway --help)\n'
     b'brannoway: a folder with spaces must be quoted: --data-root "C:\\My Games\\DATA"\n'),
    (["--data-root", "x", "--batch", "items"], 64, b"", b'brannoway: unknown argument "items" (see brannoway --help)\n'),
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
    for word in (b"--batch", b"--data-root DIR", b"--data-root=DIR", b"--version", b"--help", b"BRANNOWAY_DATA_ROOT",
                 b"The full manual: ", DATA_SHOWN):
        assert word in result.stdout
    assert (b"WINEPREFIX" in result.stdout) != WINE
    assert b"or the same below Program Files (x86)\n" in result.stdout
    assert b"\n  --   " in result.stdout
    where = b"beside brannoway.exe, in the system folders or on PATH" if WINE else b"on PATH"
    assert b"\n  bini                 looked for " + where + b"\n" in result.stdout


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


# A drive path through a Wine prefix that is not there: the prefix is the
# mistake, and is named with the variable that sets it.
@native_only
@pytest.mark.parametrize("case", ["no such prefix", "no dosdevices", "default prefix", "folder given"])
def test_absent_wine_prefix_is_named(game, tmp_path, case):
    prefix = tmp_path / "no such prefix"
    env, args, shown = {"WINEPREFIX": str(prefix)}, [], DATA_SHOWN
    if case == "no dosdevices":  # a prefix half made, or the wrong folder
        (prefix / "drive_c").mkdir(parents=True)
    elif case == "default prefix":
        env = {"WINEPREFIX": None, "HOME": str(tmp_path)}
        prefix = tmp_path / ".wine"
    elif case == "folder given":
        args, shown = ["--data-root", "D:\\Games\\DATA"], b"D:\\Games\\DATA\\"
    game.filelist(b"Sub items\n")
    result = game.run(args=args, env_extra=env)
    found = (str(prefix) + ("/dosdevices/d:/Games/DATA/" if case == "folder given"
                            else "/dosdevices/c:/Program Files/Halvenport/Vorthandel/DATA/")).encode()
    assert result.stdout == banner(shown)
    state = (b" has no dosdevices folder (a prefix not made yet, or no Wine prefix)" if case == "no dosdevices"
             else b" is not there")
    assert result.stderr == (b'brannoway: cannot find the DATA folder "' + found + b'": the Wine prefix "'
                             + str(prefix).encode() + b'"' + state + b"; set WINEPREFIX to the game's Wine prefix,"
                             b" or name the folder with --data-root or BRANNOWAY_DATA_ROOT\n")
    assert result.returncode == 2
    assert sorted(p.name for p in game.cwd.iterdir()) == ["filelist.txt"]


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


# The first in byte order of the names there when a name is looked up: a
# name in another case made during the run (at the question here), while
# the folder's other one is known, is taken from then on.
@native_only
def test_name_in_another_case_made_during_the_run_is_chosen_by_byte_order(game):
    game.ini("Sub", "Items", b"[Item]\nnickname = first\n")
    for folder in (game.data, game.data / "Sub"):  # changed a minute ago, not just now
        os.utime(folder, (time.time() - 60, time.time() - 60))
    game.filelist(b"sub items\n")
    env = {**os.environ, **game.env_vars}
    child = subprocess.Popen([game.program], cwd=game.cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, start_new_session=True)
    try:
        read_until(child.stdout, b"Backspace - Yes")
        game.ini("Sub", "ITEMS", b"[Item]\nnickname = made\n")  # "ITEMS" sorts before "Items"
        _, errors = child.communicate(b"\bsub\niTEMS\n\n\n", timeout=60)
    finally:
        child.kill()
    assert errors == b""
    assert child.returncode == 0
    assert game.output("items") == b"first\r\n"
    assert game.output("iTEMS") == b"made\r\n"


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
@pytest.mark.parametrize("given", ["c:\\program files\\halvenport\\vorthandel\\data",
                                   "C:/PROGRAM FILES/Halvenport/VORTHANDEL/Data/"])
def test_drive_path_matches_from_the_drive_on(game, given):
    (game.data / "EQUIPMENT").mkdir()
    (game.data / "EQUIPMENT" / "Weapons.ini").write_bytes(b"[Gun]\nnickname = gun_01\n")
    game.filelist(b"Equipment weapons\n")
    result = game.run(args=["--data-root", given])
    assert result.stdout.startswith(banner(given.encode() + (b"" if given.endswith("/") else b"\\")))
    assert result.stderr == b""
    assert game.output("weapons") == b"gun_01\r\n"


@pytest.fixture
def unprivileged_place(brannoway):
    """A folder any user can enter, a copy of the program in it, and a way
    to run as a user whom file permissions bind: root passes every
    permission check, so a test run by root runs the program as nobody.
    The copy is the one to run: the build may lie in a folder nobody can
    enter (a clone in root's home)."""
    place = pathlib.Path(tempfile.mkdtemp(prefix="brannoway-permissions-"))
    place.chmod(0o755)
    program = place / "bin" / "brannoway"
    program.parent.mkdir()
    shutil.copy(brannoway, program)
    program.chmod(0o755)
    demote = None
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")

        def demote():
            os.setgroups([])
            os.setgid(nobody.pw_gid)
            os.setuid(nobody.pw_uid)
    yield place, demote, str(program)
    for folder in [place, *place.rglob("*")]:
        if folder.is_dir() and not folder.is_symlink():
            folder.chmod(0o755)
    shutil.rmtree(place)


# A folder on the way that cannot be read is the reason, not "not found". A
# DATA folder that cannot be entered, or listed to look names up ignoring
# case, is none: the run stops before any output is touched.
DATA_FOLDER_MODES = {"DATA folder, mode 700": 0o700, "DATA folder, mode 311": 0o311, "DATA folder, mode 644": 0o644}


@native_only
@pytest.mark.parametrize("case", ["folder below DATA", "folder above DATA", "folder of a drive path",
                                  *DATA_FOLDER_MODES])
def test_folder_that_cannot_be_read_is_the_reason(unprivileged_place, case):
    place, demote, program = unprivileged_place
    prefix = place / "prefix"
    (prefix / "dosdevices").mkdir(parents=True)
    (prefix / "dosdevices" / "c:").symlink_to("../drive_c")
    data = prefix / "drive_c" / "Games" / "DATA"
    (data / "Equipment").mkdir(parents=True)
    (data / "Equipment" / "Weapons.ini").write_bytes(b"nickname = gun\n")
    cwd = place / "run"
    cwd.mkdir()
    (cwd / "filelist.txt").write_bytes(b"Equipment weapons\n")
    (cwd / "weapons.txt").write_bytes(b"kept\r\n")
    (cwd / "weapons.txt").chmod(0o666)  # a run that went on would empty it
    os.chmod(cwd, 0o777)
    root = "C:\\Games\\DATA\\"
    if case in DATA_FOLDER_MODES:
        data.chmod(DATA_FOLDER_MODES[case])  # owned by root (or whoever runs the tests)
    elif case == "folder below DATA":
        (data / "Equipment").chmod(0o311)   # can be entered, not listed: Weapons.ini not found as weapons.ini
    elif case == "folder above DATA":
        (data.parent).chmod(0o700)          # cannot be entered
    else:
        (data.parent).chmod(0o311)
        root = "C:\\Games\\data\\"       # looked up ignoring case in a folder that cannot be listed
    result = subprocess.run([program, "--data-root", root], cwd=cwd, input=b"", capture_output=True,
                            env=dict(os.environ, WINEPREFIX=str(prefix)), timeout=60, start_new_session=True,
                            preexec_fn=demote)
    mapped = f"{prefix}/dosdevices/c:/Games/" + ("DATA/" if case != "folder of a drive path" else "data/")
    if case == "folder below DATA":
        assert result.stderr == f'brannoway: cannot open "{mapped}Equipment/weapons.ini": Permission denied\n'.encode() + failed_count(1, 1)
        assert (cwd / "weapons.txt").read_bytes() == b""  # as for any input that cannot be opened
    else:
        assert result.stderr == (f'brannoway: cannot find the DATA folder "{mapped}": Permission denied'
                                 + MISSING_LINE_END.decode()).encode()
        assert b"Processing" not in result.stdout
        assert (cwd / "weapons.txt").read_bytes() == b"kept\r\n"
        assert sorted(p.name for p in cwd.iterdir()) == ["filelist.txt", "weapons.txt"]
    assert result.returncode == 2


@pytest.fixture
def wine_as_nobody(unprivileged_place, wine_ready):
    """Under Wine, a command that runs the copy of the program as nobody:
    a prefix of nobody's own in the place (Wine runs only in a prefix its
    user owns), with the tests' prefix's registry and its system32 folder
    linked in file by file, since the tests' prefix may lie where nobody
    cannot enter. Its server is started before the test and ended with it."""
    place, demote, program = unprivileged_place
    if demote is None:
        pytest.skip("running as another user needs root")
    shared = wine_prefix()
    prefix = place / "prefix"
    (prefix / "drive_c" / "windows").mkdir(parents=True)
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
        shutil.copy2(shared / name, prefix / name)

    def link_or_copy(source, target):
        try:
            os.link(source, target)
        except OSError:
            shutil.copy2(source, target)
    shutil.copytree(shared / "drive_c" / "windows" / "system32", prefix / "drive_c" / "windows" / "system32",
                    symlinks=True, copy_function=link_or_copy)
    (prefix / "dosdevices").mkdir()
    (prefix / "dosdevices" / "c:").symlink_to("../drive_c")
    (prefix / "dosdevices" / "z:").symlink_to("/")
    (place / "home").mkdir()
    nobody = pwd.getpwnam("nobody")
    for path in [place / "home", prefix, *prefix.rglob("*")]:
        # A file linked in stays the tests' prefix's, and root's.
        if not path.is_symlink() and (path.is_dir() or path.stat().st_nlink == 1):
            os.chown(path, nobody.pw_uid, -1)
    lib = pathlib.Path(wine_run()).parent
    tools = subprocess.run(["bash", "-c", f'source "{lib}/wine.sh" && echo "$wine" && echo "$wineserver"'],
                           check=True, capture_output=True, text=True).stdout.split("\n")
    env = dict(os.environ, WINEPREFIX=str(prefix), HOME=str(place / "home"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    # The prefix's server and Wine's own background programs (services,
    # devices) start here, away from the test's run: started by the program
    # under test, as the first program of the prefix, they would keep its
    # standard handles and share its run, and what the test reads of it
    # would depend on how fast they start and end on a loaded machine.
    quiet = dict(env=env, preexec_fn=demote, timeout=300, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    subprocess.run([tools[1], "-p"], check=False, **quiet)
    subprocess.run([tools[0], "cmd", "/c", "exit"], check=True, **quiet)
    yield [tools[0], program], env, demote
    # Gone before the place is removed: Wine finds a prefix's server by the
    # prefix folder's device and inode, and the next test's prefix, made as
    # soon as this one is removed, gets the same inode; its first program
    # would reach this server while it ends, and end at once, saying nothing.
    subprocess.run([tools[1], "-k"], check=False, **quiet)
    subprocess.run([tools[1], "-w"], check=False, **quiet)


# The Windows program, run as a user who may not enter the DATA folder: the
# folder is none, and the run stops before any output is touched.
@pytest.mark.skipif(not WINE, reason="the Windows program under Wine")
@pytest.mark.parametrize("mode", [0o700, 0o311])
def test_data_folder_that_cannot_be_entered_under_wine(unprivileged_place, wine_as_nobody, mode):
    place = unprivileged_place[0]
    command, env, demote = wine_as_nobody
    data = place / "DATA"
    (data / "Sub").mkdir(parents=True)
    (data / "Sub" / "items.ini").write_bytes(ITEMS + b"nobody\n")
    data.chmod(mode)
    cwd = place / "run"
    cwd.mkdir(mode=0o777)
    cwd.chmod(0o777)
    (cwd / "filelist.txt").write_bytes(b"Sub items\n")
    (cwd / "items.txt").write_bytes(b"kept\r\n")
    os.chown(cwd / "items.txt", pwd.getpwnam("nobody").pw_uid, -1)  # a run that went on would empty it
    root = windows_path(data) + "\\"
    result = subprocess.run(command + ["--data-root", root], cwd=cwd, input=b"", capture_output=True, env=env,
                            timeout=300, start_new_session=True, preexec_fn=demote)
    stderr = from_text_mode(result.stderr)
    assert stderr.startswith(f'brannoway: cannot find the DATA folder "{root}": '.encode()), stderr
    assert stderr.endswith(MISSING_LINE_END) and stderr.count(b"\n") == 1
    assert b"denied" in stderr  # Wine's words for the reason
    assert b"Processing" not in result.stdout
    assert result.returncode == 2
    assert (cwd / "items.txt").read_bytes() == b"kept\r\n"
    assert sorted(p.name for p in cwd.iterdir()) == ["filelist.txt", "items.txt"]


@native_only
def test_problem_line_shows_the_path_in_the_prefix(game):
    game.filelist(b"Equipment weapons\n")
    result = game.run()
    mapped = str(game.prefix) + "/dosdevices/c:/Program Files/Halvenport/Vorthandel/DATA/Equipment/weapons.ini"
    assert result.stderr.startswith(b'brannoway: cannot open "' + mapped.encode() + b'": ')


# A DATA folder that exists but holds none of the listed files is named once
# more after the list pass, before the question: it may not be the game's.
# Typed pairs come after that and change nothing; every output is created
# empty as for any missing input.
@pytest.mark.parametrize("listed, typed, said", [
    pytest.param([b"first", b"second"], [], True, id="none-there"),
    pytest.param([b"first"], [b"items"], True, id="typed-found"),
    pytest.param([b"first", b"items"], [], False, id="one-there"),
    pytest.param([b"items", b"first"], [], False, id="one-there-first"),
    pytest.param([], [b"first"], False, id="only-typed"),
])
def test_every_listed_file_missing_names_the_data_folder(game, listed, typed, said):
    game.ini("Sub", "items", ITEMS + b"built-in\n")
    sub = game.folder(b"Sub")
    game.filelist(b"".join(sub + b" " + name + b"\n" for name in listed) + b"\n")
    keys = b"\b" + b"".join(sub + b"\n" + name + b"\n" for name in typed) + b"\n" if typed else b" "

    result = game.run(keys, one_stream=True)

    before_question, _, after = result.stdout.partition(QUESTION)
    assert (game.none_below(len(listed)) in before_question) == said
    assert game.none_below(len(listed)) not in after
    assert result.stdout.count(b"listed file") == said
    for name in listed + typed:
        assert game.output(name.decode()) == (b"" if name != b"items" else b"from_built-in\r\n")
