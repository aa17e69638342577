"""The manual page is where the messages are documented: every message the
program's code can print must have its line in DIAGNOSTICS, and the page
must format without a warning."""

import pathlib
import re
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE = ROOT / "doc" / "brannoway.1"
SOURCES = sorted(p for floor in ("app", "export", "streams", "system", "text") for p in (ROOT / floor).rglob("*.cpp"))

# Calls whose arguments make a message: the literals in them must stand,
# in order, in one line of DIAGNOSTICS.
MESSAGE_CALLS = ("problems.add(", "notes.add(", ".problem(", "usageError(", ".withHint(", "fprintf(stderr,")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def unescape_c(text):
    return text.replace('\\"', '"').replace("\\n", "").replace("\\\\", "\\")


def call_arguments(source, start):
    """The text between the parenthesis at start and its match."""
    depth, i, in_string = 0, start, False
    while i < len(source):
        c = source[i]
        if in_string:
            if c == "\\":
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return source[start + 1:i]
        i += 1
    raise AssertionError("unbalanced call")


def messages_in_code():
    """(where, call, [literal pieces]) for every message call of the sources."""
    found = []
    for path in SOURCES:
        source = path.read_text()
        for call in MESSAGE_CALLS:
            for match in re.finditer(re.escape(call), source):
                if re.search(r"(void|Options)\s*$", source[:match.start()]):
                    continue  # the definition, not a call
                arguments = call_arguments(source, match.end() - 1)
                pieces = [unescape_c(m.group(1)) for m in LITERAL.finditer(arguments)]
                if pieces:
                    line = source.count("\n", 0, match.start()) + 1
                    found.append((f"{path.relative_to(ROOT)}:{line}", call, pieces))
    return found


def diagnostics_lines():
    """The lines of the page's DIAGNOSTICS section, as they read."""
    text = PAGE.read_text()
    section = text.split(".SH DIAGNOSTICS", 1)[1].split("\n.SH ", 1)[0]
    lines = []
    for line in section.splitlines():
        if line.startswith("."):
            continue
        line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\e", "\\")
        lines.append(line)
    return lines


def stands_in(pieces, line):
    """Whether the pieces stand in line, in order; a printf conversion
    stands for any value."""
    at = 0
    for piece in pieces:
        for part in re.split(r"%l*[ds]", piece):
            at = line.find(part, at)
            if at < 0:
                return False
            at += len(part)
    return True


def test_the_scan_finds_the_messages():
    # Guards the test itself: a scan that finds nothing would pass anything.
    wheres = {where.split(":")[0] for where, _, _ in messages_in_code()}
    assert {"export/exporter.cpp", "export/binary_ini.cpp", "app/main.cpp", "app/options.cpp",
            "app/console/dialogue_input.cpp", "text/apstring.cpp"} <= wheres


def test_every_message_of_the_code_is_in_diagnostics():
    lines = diagnostics_lines()
    assert lines, "no DIAGNOSTICS section"
    missing = []
    for where, call, pieces in messages_in_code():
        wanted = list(pieces)
        # The program's own problem lines start with its name; a message
        # whose first literal comes after a value only has to follow it.
        if call != "fprintf(stderr," and not wanted[0].startswith(" "):
            wanted[0] = "brannoway: " + wanted[0]
        if not any(stands_in(wanted, line) for line in lines):
            missing.append(f"{where}: {pieces}")
    assert not missing, "messages missing from the manual page's DIAGNOSTICS:\n" + "\n".join(missing)


@pytest.mark.skipif(shutil.which("groff") is None, reason="groff is not installed")
def test_the_page_formats_without_a_warning():
    result = subprocess.run(["groff", "-man", "-ww", "-z", str(PAGE)], capture_output=True, text=True)
    assert result.returncode == 0 and result.stderr == ""
