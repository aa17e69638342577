"""Shared fixtures for the end-to-end tests: the built program, the stand-in
converter, and a scratch game folder for each test.

The same tests run against the Linux build (BRANNOWAY_TARGET=native) and
against brannoway.exe under Wine (BRANNOWAY_TARGET=wine). The default
data root, C:\\Program Files\\Halvenport\\Vorthandel\\DATA\\, is on the Wine
prefix's drive C on both. On Linux each test has a scratch prefix of its
own (a dosdevices/c: link to its own drive_c), named by WINEPREFIX as Wine
users name theirs. Under Wine the prefix is the tests' shared one, so each
test works in a folder of its own below the data root."""

import os
import pathlib
import re
import shutil
import signal
import subprocess
import time
import uuid

import pytest

TARGET = os.environ.get("BRANNOWAY_TARGET", "native")
WINE = TARGET == "wine"
# The project's version, which the program shows (ctest passes it).
VERSION = os.environ["BRANNOWAY_VERSION"].encode()

DATA_ROOT_SHOWN = "C:\\Program Files\\Halvenport\\Vorthandel\\DATA\\"
DATA_SHOWN = DATA_ROOT_SHOWN.encode()
DATA_ROOT_RELATIVE = pathlib.PurePosixPath("C:/Program Files/Halvenport/Vorthandel/DATA")

def banner(data_root: bytes) -> bytes:
    return (b"Brannoway\nBuild " + VERSION + b"\nby Tolvenhart\n" + b"#" * 79 + b"\n\n"
            b"Vorthandel DATA folder:\n" + data_root + b"\n\n")


BANNER = banner(DATA_SHOWN)
QUESTION = b"\nAny more files to process?\n  Spacebar - No\n  Backspace - Yes"

NO_LIST = b"brannoway: no filelist.txt in the current folder; only typed files are exported\n"


def failed_count(failed: int, total: int) -> bytes:
    """The line that ends standard error after a run in which exports failed."""
    return b"brannoway: %d of %d export%s failed (see above)\n" % (failed, total, b"" if total == 1 else b"s")


native_only = pytest.mark.skipif(WINE, reason="a POSIX terminal or process behaviour")


# The signals a user's shell leaves at their defaults for the programs it
# runs. Started from nohup or with "&", the tests would inherit some of them
# ignored, an ignored signal stays ignored through exec, and the program
# rightly leaves an ignored signal alone: its signal tests would then test
# nothing of the user's case. Python ignores SIGPIPE and SIGXFSZ itself. A
# handler that does nothing keeps the tests' own process as it was started
# (not ended by a hangup from nohup, say), while every program they start
# gets the default, as a handled signal always goes back to it at exec.
SHELL_DEFAULTS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGXFSZ]


def _noted_only(signo, frame):
    pass


for _signo in SHELL_DEFAULTS:
    if signal.getsignal(_signo) == signal.SIG_IGN:
        signal.signal(_signo, _noted_only)


# Each test marks the processes it starts with a variable of its own in
# their environment, which every program they start in turn inherits, and
# ends those still there when it ends, whether it passed or not: a program
# a failed test left waiting (on a FIFO, at a terminal) would otherwise
# outlive the run. Wine's server and its own programs of the prefix
# (services, devices) are the prefix's, not the test's, and stay.
TEST_MARK = "BRANNOWAY_E2E_TEST"
WINE_OWN = re.compile(rb"[A-Za-z]:\\windows\\|[^\0]*/wineserver[^/\0]*\0", re.IGNORECASE)


def processes_naming(marker: str):
    """The processes of this machine whose command line holds marker (under
    Wine, a Windows program's shows its Windows command line)."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if marker.encode() in (entry / "cmdline").read_bytes():
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def marked_processes(mark: str):
    entry = b"\0" + TEST_MARK.encode() + b"=" + mark.encode() + b"\0"
    found = []
    for entry_dir in pathlib.Path("/proc").iterdir():
        if not entry_dir.name.isdigit() or int(entry_dir.name) == os.getpid():
            continue
        try:
            if entry not in b"\0" + (entry_dir / "environ").read_bytes():
                continue
            if WINE_OWN.match((entry_dir / "cmdline").read_bytes()):
                continue
        except OSError:  # gone meanwhile, or not ours to read
            continue
        found.append(int(entry_dir.name))
    return found


def end_marked_processes(mark: str):
    for _ in range(50):
        pids = [pid for pid in marked_processes(mark) if state_of(pid) not in (None, "Z")]
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.02)


@pytest.fixture(autouse=True)
def ends_what_it_started():
    mark = uuid.uuid4().hex
    os.environ[TEST_MARK] = mark
    try:
        yield
    finally:
        del os.environ[TEST_MARK]
        end_marked_processes(mark)


def children_of(pid):
    """The process ids of a Linux process's children."""
    try:
        return [int(child) for child in pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except FileNotFoundError:
        return []


def descendants_of(pid):
    """The process ids of every process below a Linux process, nearest first."""
    found = children_of(pid)
    for child in found:
        found.extend(c for c in children_of(child) if c not in found)
    return found


def state_of(pid):
    """A Linux process's state letter (S, R, T, Z, ...), None once it is gone."""
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def read_until(pipe, text: bytes) -> bytes:
    """Reads a running program's output pipe until text has come; what came."""
    shown = b""
    while text not in shown:
        part = pipe.read1(4096)
        assert part, shown
        shown += part
    return shown


def await_path(path, seconds=10):
    deadline = time.monotonic() + seconds
    while not path.exists():
        assert time.monotonic() < deadline, f"{path} did not appear"
        time.sleep(0.02)


@pytest.fixture(scope="session")
def brannoway():
    path = os.environ.get("BRANNOWAY")
    if not path:
        pytest.fail("BRANNOWAY must name the built program (ctest sets it)")
    return os.path.abspath(path)


@pytest.fixture(scope="session")
def standin_dir():
    path = os.environ.get("BINI_STANDIN_DIR")
    if not path:
        pytest.fail("BINI_STANDIN_DIR must name the stand-in converter's folder (ctest sets it)")
    return os.path.abspath(path)


def wine_run():
    return os.environ.get("BRANNOWAY_WINE_RUN") or str(
        pathlib.Path(__file__).resolve().parents[2] / "scripts" / "lib" / "wine-run")


def wine_prefix():
    return pathlib.Path(os.environ.get("WINEPREFIX") or pathlib.Path.home() / ".wine")


def windows_path(path) -> str:
    """A Linux path as Wine's drive Z: shows it."""
    return "Z:" + str(path).replace("/", "\\")


@pytest.fixture(scope="session")
def wine_ready():
    """Under Wine, makes sure the prefix exists before tests write into it."""
    if WINE:
        subprocess.run([wine_run(), "cmd", "/c", "exit"], check=True, timeout=300,
                       stdin=subprocess.DEVNULL, capture_output=True)


def program_command(program):
    """The command line that starts the program on this target."""
    return [wine_run(), program] if WINE else [program]


def from_text_mode(raw: bytes) -> bytes:
    """Console output of the Windows program, in text mode, with its line
    ends made LF again. Every LF must have come as exactly one CR LF."""
    assert b"\r\r\n" not in raw, raw
    assert raw.count(b"\n") == raw.count(b"\r\n"), raw
    return raw.replace(b"\r\n", b"\n")


class Game:
    """A working directory and a game folder of this test's own. Under Wine
    the working directory is on drive C as well, like a Windows user's, so
    that files in both can be the same file (a hard link)."""

    def __init__(self, tmp_path: pathlib.Path, program: str, standin: str):
        self.program = program
        self.standin = standin
        if WINE:
            self.own = "t" + uuid.uuid4().hex[:12]
            drive_c = wine_prefix() / "drive_c"
            self.data = drive_c / DATA_ROOT_RELATIVE.relative_to("C:") / self.own
            self.cwd = drive_c / "brannoway-tests" / self.own / "run"
            self.env_vars = {}
        else:
            self.own = ""
            self.cwd = tmp_path / "run"
            self.prefix = tmp_path / "prefix"
            drive_c = self.prefix / "drive_c"
            (self.prefix / "dosdevices").mkdir(parents=True)
            (self.prefix / "dosdevices" / "c:").symlink_to("../drive_c")
            self.data = drive_c / DATA_ROOT_RELATIVE.relative_to("C:")
            self.env_vars = {"WINEPREFIX": str(self.prefix)}
        self.cwd.mkdir(parents=True)
        self.data.mkdir(parents=True)

    def remove(self):
        if WINE:
            shutil.rmtree(self.data, ignore_errors=True)
            shutil.rmtree(self.cwd.parent, ignore_errors=True)

    @staticmethod
    def host_path(path) -> str:
        """A path of this machine as the program (and its converter) can
        open it: under Wine, on drive Z:."""
        return windows_path(path) if WINE else str(path)

    def folder(self, folder: bytes) -> bytes:
        """The folder as the program is to be given it for this test."""
        if not self.own:
            return folder
        return self.own.encode() + (b"\\" + folder if folder else b"")

    def shown(self, folder: bytes, file: bytes) -> bytes:
        """A path below the data root as the program's messages show it: as
        built on Windows, as the system was given it on Linux."""
        if WINE:
            return DATA_SHOWN + self.folder(folder) + b"\\" + file
        mapped = str(self.prefix / "dosdevices" / "c:" / DATA_ROOT_RELATIVE.relative_to("C:")).encode()
        return mapped + b"/" + folder.replace(b"\\", b"/") + b"/" + file

    def none_below(self, listed: int) -> bytes:
        """The line after a list pass in which the input of every listed
        file was missing: it names the DATA folder as the system found it."""
        if WINE:
            root = DATA_SHOWN
        else:
            root = str(self.prefix / "dosdevices" / "c:" / DATA_ROOT_RELATIVE.relative_to("C:")).encode() + b"/"
        files = b"the listed file is not" if listed == 1 else b"none of the %d listed files is" % listed
        return (b"brannoway: " + files + b' below the DATA folder "' + root
                + b'"; if it is the wrong folder, name the right one with --data-root or BRANNOWAY_DATA_ROOT\n')

    def converter_arg(self, folder: str, file: str) -> str:
        """The input path as the converter receives it."""
        return self.shown(folder.encode(), file.encode()).decode()

    def ini(self, folder: str, name: str, content: bytes) -> pathlib.Path:
        path = self.data / folder / (name + ".ini")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def filelist(self, content: bytes) -> None:
        (self.cwd / "filelist.txt").write_bytes(content)

    def output(self, name: str) -> bytes:
        return (self.cwd / (name + ".txt")).read_bytes()

    def converter_env(self, folder=None):
        """Environment that lets the program find `bini` in folder (by
        default the stand-in's); an empty folder leaves it with none."""
        folder = folder or self.standin
        if WINE:
            return {"WINEPATH": windows_path(folder)}
        return {"PATH": os.pathsep.join([folder, os.environ.get("PATH", "")])}

    def run(self, stdin=b"", converter=None, env_extra=None, timeout=60, preexec_fn=None, args=(), pass_fds=(),
            input_left_open=False, one_stream=False, program=None):
        """Runs the program with no controlling terminal, as a script or CI
        would: keys and typed lines both come from stdin. converter: None
        for none on the path, "standin", or a folder to find `bini` in.
        A variable of env_extra set to None is removed. input_left_open:
        stdin is a pipe that never ends (its writer stays open until the
        program has ended), so that a program reading more than stdin
        holds waits until the timeout. one_stream: standard error goes to
        the pipe of standard output, as in `2>&1`. program: another program
        to run in its place (under Wine, a Windows one such as cmd)."""
        env = dict(os.environ)
        env.pop("WINEPATH", None)
        if converter == "standin":
            env.update(self.converter_env())
        elif converter is None and not WINE:
            empty = self.cwd.parent / "no-converter"
            empty.mkdir(exist_ok=True)
            env["PATH"] = str(empty)
        elif converter is not None:
            env.update(self.converter_env(converter))
        env.update(self.env_vars)
        env.update(env_extra or {})
        env = {name: value for name, value in env.items() if value is not None}
        command = program_command(program or self.program) + list(args)
        streams = dict(stdout=subprocess.PIPE, stderr=subprocess.STDOUT if one_stream else subprocess.PIPE)
        if input_left_open:
            read_end, write_end = os.pipe()
            try:
                os.write(write_end, stdin)
                result = subprocess.run(command, cwd=self.cwd, stdin=read_end, **streams, env=env, timeout=timeout,
                                        start_new_session=True, preexec_fn=preexec_fn, pass_fds=pass_fds)
            finally:
                os.close(read_end)
                os.close(write_end)
        else:
            result = subprocess.run(command, cwd=self.cwd, input=stdin, **streams, env=env, timeout=timeout,
                                    start_new_session=True, preexec_fn=preexec_fn, pass_fds=pass_fds)
        if WINE:
            result.stdout = from_text_mode(result.stdout)
            result.stderr = from_text_mode(result.stderr or b"")
        return result


@pytest.fixture
def game(tmp_path, brannoway, standin_dir, wine_ready):
    game = Game(tmp_path, brannoway, standin_dir)
    yield game
    game.remove()


def wine_server(*args, prefix):
    """Runs Wine's server program for prefix (as scripts/lib/wine.sh finds it)."""
    lib = pathlib.Path(wine_run()).parent
    subprocess.run(["bash", "-c", f'source "{lib}/wine.sh" && exec "$wineserver" "$@"', "wineserver", *args],
                   env=dict(os.environ, WINEPREFIX=str(prefix)), check=False, timeout=120,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@pytest.fixture(scope="session")
def own_wine_prefix(tmp_path_factory, wine_ready):
    """Under Wine, a 64-bit prefix of these tests' own, in which no test
    has a game below Program Files, so that the built-in DATA folder can be
    missing. It is the shared prefix's registry with a drive C of its own
    that links the shared prefix's Windows folder (which no test writes):
    a new prefix would cost 700 MB and a wineboot. Its server is kept up
    until the tests end, as scripts/test keeps the shared prefix's."""
    if not WINE:
        yield None
        return
    shared = wine_prefix()
    prefix = tmp_path_factory.mktemp("wineprefix")
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
        shutil.copy2(shared / name, prefix / name)
    drive_c = prefix / "drive_c"
    drive_c.mkdir()
    for name in ("users", "ProgramData"):
        shutil.copytree(shared / "drive_c" / name, drive_c / name, symlinks=True)
    (drive_c / "windows").symlink_to(shared / "drive_c" / "windows")
    (prefix / "dosdevices").mkdir()
    (prefix / "dosdevices" / "c:").symlink_to("../drive_c")
    (prefix / "dosdevices" / "z:").symlink_to("/")
    # Wine's own background programs start with the first program and keep
    # its standard handles: started here, away from the tests' pipes.
    wine_server("-p", prefix=prefix)
    subprocess.run([wine_run(), "cmd", "/c", "exit"], env=dict(os.environ, WINEPREFIX=str(prefix)), check=True,
                   timeout=300, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    yield prefix
    wine_server("-k", prefix=prefix)


class Installation:
    """A Wine prefix whose drive C holds no game until a test puts one
    below Program Files or Program Files (x86): on Linux a scratch one, under
    Wine the tests' own (emptied of games before and after each test)."""

    GAME = pathlib.PurePosixPath("Halvenport/Vorthandel/DATA")

    def __init__(self, prefix: pathlib.Path, scratch: bool):
        self.prefix = prefix
        self.drive_c = prefix / "drive_c"
        if scratch:
            (prefix / "dosdevices").mkdir(parents=True)
            (prefix / "dosdevices" / "c:").symlink_to("../drive_c")
            self.drive_c.mkdir()
        self.env = {"WINEPREFIX": str(prefix)}
        self.remove_games()

    def remove_games(self):
        for program_files in ("Program Files", "Program Files (x86)"):
            shutil.rmtree(self.drive_c / program_files / "Halvenport", ignore_errors=True)

    def install(self, program_files: str, tag: str) -> pathlib.Path:
        """A game below drive C's program_files whose Sub\\items.ini names tag."""
        data = self.drive_c / program_files / self.GAME
        (data / "Sub").mkdir(parents=True)
        (data / "Sub" / "items.ini").write_bytes(b"[Item]\nnickname = from_" + tag.encode() + b"\n")
        return data


@pytest.fixture
def installation(tmp_path, own_wine_prefix):
    own = Installation(own_wine_prefix or tmp_path / "installation", scratch=not WINE)
    yield own
    own.remove_games()
