"""Shared fixtures for the end-to-end tests: the built program, the stand-in
converter, and a scratch game folder laid out below a fresh working
directory the way the default build expects it."""

import os
import pathlib
import subprocess

import pytest

# The default data root, C:\Program Files\Halvenport\Vorthandel\DATA\, is
# taken relative to the working directory on Linux.
DATA_ROOT_SHOWN = "C:\\Program Files\\Halvenport\\Vorthandel\\DATA\\"
DATA_ROOT_RELATIVE = pathlib.PurePosixPath("C:/Program Files/Halvenport/Vorthandel/DATA")

BANNER = (
    b"Brannoway\nBuild 1.0.0\nby Tolvenhart\n" + b"#" * 79 + b"\n\n"
    b"Vorthandel DATA folder:\n" + DATA_ROOT_SHOWN.encode() + b"\n\n"
)
QUESTION = b"\nAny more files to process?\n  Spacebar - No\n  Backspace - Yes"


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


class Game:
    """A working directory with the game's DATA folder below it."""

    def __init__(self, cwd: pathlib.Path):
        self.cwd = cwd
        self.data = cwd / DATA_ROOT_RELATIVE
        self.data.mkdir(parents=True)

    def ini(self, folder: str, name: str, content: bytes) -> pathlib.Path:
        path = self.data / folder / (name + ".ini")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def filelist(self, content: bytes) -> None:
        (self.cwd / "filelist.txt").write_bytes(content)

    def output(self, name: str) -> bytes:
        return (self.cwd / (name + ".txt")).read_bytes()


@pytest.fixture
def game(tmp_path):
    cwd = tmp_path / "run"
    cwd.mkdir()
    return Game(cwd)


def run_piped(program, cwd, stdin=b"", path_prepend=None, env_extra=None, timeout=30,
              preexec_fn=None):
    """Runs the program with no controlling terminal, as a script or CI
    would: keys and typed lines both come from stdin."""
    env = dict(os.environ)
    if path_prepend:
        env["PATH"] = os.pathsep.join([*path_prepend, env.get("PATH", "")])
    env.update(env_extra or {})
    return subprocess.run(
        [program], cwd=cwd, input=stdin, capture_output=True, env=env,
        timeout=timeout, start_new_session=True, preexec_fn=preexec_fn)
