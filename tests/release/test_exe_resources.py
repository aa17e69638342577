"""brannoway.exe says what it is: its version resource and its application
manifest, read back from the built file, and no link time in it.

BRANNOWAY_EXE names the program, BRANNOWAY_VERSION the project's version,
BRANNOWAY_LICENSE the licence whose copyright line the resource carries.
The file's time stamp is 0, or SOURCE_DATE_EPOCH when that is set: strip
puts the source's time there, as Debian's reproducible builds ask."""

import os
import pathlib
import xml.etree.ElementTree as ElementTree

import pytest

from pe_resources import RT_MANIFEST, RT_VERSION, PeFile, version_info

VERSION = os.environ["BRANNOWAY_VERSION"]
COPYRIGHT = next(line for line in pathlib.Path(os.environ["BRANNOWAY_LICENSE"]).read_text().splitlines()
                 if line.startswith("Copyright"))
# The supportedOS id that Windows 10 and Windows 11 both look for.
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


@pytest.fixture(scope="module")
def program():
    return PeFile(pathlib.Path(os.environ["BRANNOWAY_EXE"]).read_bytes())


def test_no_link_time(program):
    allowed = {0, int(os.environ.get("SOURCE_DATE_EPOCH", "0"))}
    assert program.timestamp in allowed, f"the link time {program.timestamp} is in the file"


def test_version_numbers(program):
    file_version, product_version, _ = version_info(program.resource(RT_VERSION)[-1])
    numbers = tuple(int(part) for part in VERSION.split(".")) + (0,)
    assert file_version == numbers
    assert product_version == numbers


@pytest.mark.parametrize("name, expected", [
    ("ProductName", "Brannoway"),
    ("FileVersion", VERSION),
    ("ProductVersion", VERSION),
    ("OriginalFilename", "brannoway.exe"),
    ("LegalCopyright", COPYRIGHT.replace("(c)", "(C)")),
])
def test_version_strings(program, name, expected):
    assert version_info(program.resource(RT_VERSION)[-1])[2].get(name) == expected


def test_file_description(program):
    description = version_info(program.resource(RT_VERSION)[-1])[2].get("FileDescription", "")
    assert "nicknames" in description, description


def manifest(program):
    kind, name, _, text = program.resource(RT_MANIFEST)
    assert name == 1, "a program's manifest has the resource id 1"
    return ElementTree.fromstring(text)


def test_manifest_runs_as_invoker(program):
    levels = [element.get("level") for element in manifest(program).iter()
              if element.tag.endswith("}requestedExecutionLevel")]
    assert levels == ["asInvoker"]


def test_manifest_supports_windows_10_and_11(program):
    systems = [element.get("Id") for element in manifest(program).iter() if element.tag.endswith("}supportedOS")]
    assert WINDOWS_10_AND_11 in systems, systems


def test_manifest_version_is_the_projects(program):
    identity = [element for element in manifest(program).iter() if element.tag.endswith("}assemblyIdentity")]
    assert [element.get("version") for element in identity] == [VERSION + ".0"]
