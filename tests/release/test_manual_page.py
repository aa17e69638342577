"""The Windows manual, brannoway.html, read in a real browser (Debian's
headless Chromium) at a page width of 1000 px: nothing runs off the page,
each numbered item has its number on its own first line, and what holds
only on Linux says so. A screenshot of the whole page is kept beside it
(brannoway-1000px.png) for a person to look at.

BRANNOWAY_MANUAL_HTML names the rendered page."""

import html
import html.parser
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess

import pytest

PAGE = pathlib.Path(os.environ["BRANNOWAY_MANUAL_HTML"])
SCREENSHOT = PAGE.with_name("brannoway-1000px.png")
WIDTH = 1000

# Run in the page once it is laid out: what a reader at 1000 px would meet.
MEASURE = """<script>
const width = window.innerWidth;
const wide = [...document.querySelectorAll('body *')]
  .filter(element => element.getBoundingClientRect().right > width + 0.5 ||
                     element.scrollWidth > element.clientWidth + 1)
  .map(element => element.tagName + ': ' + element.textContent.slice(0, 100));
const numbered = [...document.querySelectorAll('dl > dt')]
  .filter(term => /^[0-9]+\\.$/.test(term.textContent.trim()))
  .map(term => ({number: term.textContent.trim(), top: term.getBoundingClientRect().top,
                 itemTop: term.nextElementSibling.getBoundingClientRect().top}));
const report = document.createElement('pre');
report.id = 'measured';
report.textContent = JSON.stringify({width, scrollWidth: document.documentElement.scrollWidth,
  height: document.documentElement.scrollHeight, wide, numbered});
document.body.appendChild(report);
</script>
"""


def chromium(tmp_path, *arguments):
    program = shutil.which("chromium")
    assert program, "Debian's chromium is not installed (scripts/test installs it)"
    command = [program, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={tmp_path / 'profile'}", "--hide-scrollbars"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return subprocess.run(command + list(arguments), capture_output=True, timeout=120, stdin=subprocess.DEVNULL)


@pytest.fixture(scope="module")
def measured(tmp_path_factory):
    folder = tmp_path_factory.mktemp("browser")
    page = folder / "measured.html"
    page.write_text(PAGE.read_text().replace("</body>", MEASURE + "</body>"))
    run = chromium(folder, f"--window-size={WIDTH},800", "--dump-dom", page.as_uri())
    found = re.search(r'<pre id="measured">(.*?)</pre>', run.stdout.decode(), re.S)
    assert found, f"no measurement from the browser: {run.stderr.decode()[-2000:]}"
    result = json.loads(html.unescape(found.group(1)))
    # The whole page in one picture, for a person to look at.
    SCREENSHOT.unlink(missing_ok=True)
    shot = chromium(folder, f"--window-size={WIDTH},{min(result['height'], 30000)}",
                    f"--screenshot={SCREENSHOT}", PAGE.resolve().as_uri())
    assert SCREENSHOT.exists(), shot.stderr.decode()[-2000:]
    return result


def test_the_page_is_measured_at_1000_px(measured):
    assert measured["width"] == WIDTH


def test_no_line_wider_than_the_page(measured):
    assert measured["scrollWidth"] <= WIDTH, measured["wide"][:10]
    assert measured["wide"] == []


def test_numbers_on_the_line_of_their_item(measured):
    assert measured["numbered"], "no numbered items found: the DIALOGUE steps are numbered"
    apart = [item for item in measured["numbered"] if abs(item["top"] - item["itemTop"]) > 1]
    assert apart == []


def test_screenshot_is_the_page_width(measured):
    header = SCREENSHOT.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n"
    assert struct.unpack(">I", header[16:20])[0] == WIDTH


class Blocks(html.parser.HTMLParser):
    """The page's text blocks (paragraphs, list items, example blocks), in
    order, each with its tag."""
    BLOCKS = {"p", "dd", "dt", "pre", "td", "li", "h1", "h2"}

    def __init__(self):
        super().__init__()
        self.blocks = []

    def handle_starttag(self, tag, attrs):
        if tag == "dd" and self.blocks and self.blocks[-1][0] == "dt":
            self.blocks[-1][0] = "dd"  # a term and its text are one block
        elif tag in self.BLOCKS:
            self.blocks.append([tag, ""])

    def handle_data(self, data):
        if self.blocks:
            self.blocks[-1][1] += data


# Matter that holds only on Linux: the Wine prefix, the shell's home and
# session tools, the terminal and its signals.
LINUX_ONLY = re.compile(r"WINEPREFIX|dosdevices|setsid|~/|/dev/|\bstty\b|\bkill -TSTP\b|\bSIG[A-Z]+")


def test_linux_only_matter_is_marked():
    """Each block that speaks of Linux-only matter says that it is Linux's;
    an example block may have it said just before or just after it."""
    parser = Blocks()
    parser.feed(PAGE.read_text())
    blocks = [(tag, " ".join(text.split())) for tag, text in parser.blocks]
    blocks = [(tag, text) for tag, text in blocks if text]
    unmarked = []
    for index, (tag, text) in enumerate(blocks):
        around = [text]
        if tag == "pre":
            around += [other for _, other in blocks[max(index - 1, 0):index + 2]]
        if LINUX_ONLY.search(text) and not any("Linux" in said for said in around):
            unmarked.append(text[:160])
    assert unmarked == [], "\n".join(unmarked)
