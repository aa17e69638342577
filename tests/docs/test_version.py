"""The manual page and the Debian changelog that the build made name the
project's version, the one the program prints (the e2e tests hold the
program to it). BRANNOWAY_VERSION names the version, BRANNOWAY_GENERATED
the build's folder of generated files, and BRANNOWAY_DEBIAN_RELEASE, in a
build that makes the Debian package, its release."""

import os
import pathlib

import pytest

VERSION = os.environ["BRANNOWAY_VERSION"]
GENERATED = pathlib.Path(os.environ["BRANNOWAY_GENERATED"])
DEBIAN_RELEASE = os.environ.get("BRANNOWAY_DEBIAN_RELEASE")


def test_manual_page_names_the_version():
    page = (GENERATED / "brannoway.1").read_text(encoding="utf-8")
    header = page.splitlines()[0]
    assert header.startswith(".TH BRANNOWAY 1 ") and f'"Brannoway {VERSION}"' in header
    assert f'.RB \\(dq "brannoway {VERSION}" \\(dq' in page  # what --version prints
    assert "@" not in page  # nothing left for the build to fill in


@pytest.mark.skipif(DEBIAN_RELEASE is None, reason="this build makes no Debian package")
def test_debian_changelog_opens_with_this_release():
    entries = (GENERATED / "changelog").read_text(encoding="utf-8")
    assert entries.splitlines()[0].startswith(f"brannoway ({VERSION}-{DEBIAN_RELEASE}) ")
    assert "@PROJECT" not in entries and "@CPACK" not in entries
