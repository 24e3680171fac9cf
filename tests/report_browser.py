"""hyp-report's page of the bundled votes ruleset opened in headless Chromium: it renders
without a message on the console, its screenshot is not blank, and the rules table is in the
rendered page. Chromium is looked for in $VINTREL_CHROMIUM, then as chromium or
chromium-browser on PATH; without it the test is skipped (status 77), saying why. With
$VINTREL_SCREENSHOT set, the screenshot of the votes page is also copied there.
usage: report_browser.py BIN_DIR SOURCE_DIR"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

BIN = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bin").resolve()
SOURCE = Path(sys.argv[2] if len(sys.argv) > 2 else ".").resolve()


def find_chromium():
    given = os.environ.get("VINTREL_CHROMIUM")
    if given:
        return given if shutil.which(given) else None
    return shutil.which("chromium") or shutil.which("chromium-browser")


def render(chromium, page, png, work):
    """Opens page headless, writes its screenshot to png; the rendered DOM and the console
    messages Chromium logged."""
    args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={tempfile.mkdtemp(dir=work)}", "--enable-logging=stderr", "--v=0",
            "--hide-scrollbars", "--window-size=900,760", f"--screenshot={png}", "--dump-dom"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")  # the sandbox refuses to run as root
    p = subprocess.run(args + [Path(page).as_uri()], capture_output=True, text=True, timeout=120,
                       cwd=work)
    assert p.returncode == 0, p.stderr
    console = [l for l in p.stderr.splitlines() if ":CONSOLE" in l]
    return p.stdout, console


def png_colours(path):
    """The number of different pixel values of an 8-bit, non-interlaced RGB or RGBA PNG."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, head = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    width, height, depth, colour, _, _, interlace = head
    assert depth == 8 and colour in (2, 6) and interlace == 0, head
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    prev, seen, i = bytearray(stride), set(), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[x] = (line[x] + pred) & 255
        seen.update(bytes(line[x:x + bpp]) for x in range(0, stride, bpp))
        prev = line
    return len(seen)


class BrowserTest(unittest.TestCase):
    chromium = find_chromium()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hyp-report-browser-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_the_harness_sees_console_errors_and_blank_pages(self):
        page = Path(self.dir) / "bad.html"
        page.write_text("<!DOCTYPE html><html><body><script>nosuch();</script></body></html>")
        _, console = render(self.chromium, page, Path(self.dir) / "bad.png", self.dir)
        self.assertTrue(any("nosuch" in l for l in console), console)
        self.assertEqual(png_colours(Path(self.dir) / "bad.png"), 1)

    def test_votes_page_renders_with_its_rules_table(self):
        for ext in (".names", ".data", ".test"):
            shutil.copy(SOURCE / "examples" / f"votes{ext}", self.dir)
        for cmd in (["vintrel", "-v0", "votes"], ["hyp-report", "-o", "votes.html", "votes"]):
            subprocess.run([str(BIN / cmd[0]), *cmd[1:]], cwd=self.dir, check=True,
                           capture_output=True)
        png = Path(self.dir) / "votes.png"
        dom, console = render(self.chromium, Path(self.dir) / "votes.html", png, self.dir)
        self.assertEqual(console, [])
        self.assertGreater(png_colours(png), 8)
        self.assertIn('<table class="rules">', dom)
        rendered = dom.replace("\n", "")
        self.assertIn('<td class="class">republican</td><td class="conds">'
                      '<span class="cond">V4=y</span>', rendered)
        self.assertIn("accuracy 97.24%", rendered)
        if os.environ.get("VINTREL_SCREENSHOT"):
            shutil.copy(png, os.environ["VINTREL_SCREENSHOT"])


if __name__ == "__main__":
    if not BrowserTest.chromium:
        print("skipped: no Chromium (Debian chromium; or set VINTREL_CHROMIUM to its path)")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
