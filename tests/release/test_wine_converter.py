"""The converter as a Linux user has it: the Linux program runs the
three-line `bini` script that the README gives, which runs a Windows
bini.exe (here the stand-in, built for Windows) through Wine on the path it
is given, and the export is the converted file's.

BRANNOWAY names the Linux program, BINI_EXE the Windows stand-in, README
the README that holds the script; WINEPREFIX is an existing Wine prefix."""

import os
import pathlib
import re
import shutil
import subprocess

import pytest

README = pathlib.Path(os.environ["README"])


def readme_script() -> str:
    """The sh block of the README's section on the converter."""
    section = README.read_text().split("### The converter", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    assert len(blocks) == 1, "the converter section holds one sh block, the script"
    return blocks[0]


def test_the_script_has_three_lines():
    assert len(readme_script().splitlines()) == 3


@pytest.mark.parametrize("folder", ["game", "my game (copy)"])
def test_linux_program_converts_through_the_script(tmp_path, folder):
    tools = tmp_path / "bin"
    tools.mkdir()
    script = tools / "bini"
    script.write_text(readme_script())
    script.chmod(0o755)
    shutil.copy(os.environ["BINI_EXE"], tools / "bini.exe")

    data = tmp_path / folder / "DATA"
    (data / "Ships").mkdir(parents=True)
    binary = data / "Ships" / "ships.ini"
    binary.write_bytes(b"BINI\n[Ship]\nnickname = shp_cutter\nhull = 400\n\n[Ship]\nnickname = shp_brig\n")
    work = tmp_path / "work"
    work.mkdir()
    (work / "filelist.txt").write_bytes(b"Ships ships\r\n")

    environment = {
        "PATH": f"{tools}:/usr/bin:/bin",
        "HOME": os.environ.get("HOME", str(tmp_path)),
        "WINEPREFIX": os.environ["WINEPREFIX"],
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
    }
    run = subprocess.run([os.environ["BRANNOWAY"], "--batch", "--data-root", str(data)], cwd=work, env=environment,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=120, start_new_session=True)
    assert run.returncode == 0, run.stderr
    assert run.stderr == b""
    # The stand-in says what it converted: the Windows path winepath gave it.
    assert b"bini: converted Z:\\" in run.stdout, run.stdout
    assert (work / "ships.txt").read_bytes() == b"shp_cutter\r\nshp_brig\r\n"
    assert not binary.with_name("ships.ini.txt").exists(), "the converted text is left behind"
    assert binary.read_bytes().startswith(b"BINI"), "the binary file was changed"
