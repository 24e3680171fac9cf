"""vintrel's status line, seen through a pseudo-terminal while it learns the 100,000-example
generated problem: drawn at least every two seconds and at most a few times a second, gone
when learning ends; with the trace lines on the same terminal they scroll above it and the
screen ends holding exactly the trace lines; with standard error in a file nothing is drawn.
usage: status_line.py BIN_DIR [SOURCE_DIR [EXAMPLES]] (EXAMPLES: the problem's size, 100000)"""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

BIN = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bin").resolve()
EXAMPLES = sys.argv[3] if len(sys.argv) > 3 else "100000"
STATUS = (b"counting classes", b"class ", b"ordering classes")


def screen(output):
    """The lines a terminal shows after output (carriage return, line feed, erase to the end
    of the line and plain text; any other control sequence fails the test)."""
    lines, row, col, i = [[]], 0, 0, 0
    while i < len(output):
        ch = output[i:i + 1]
        if output.startswith(b"\x1b[K", i):
            del lines[row][col:]
            i += 3
            continue
        assert ch != b"\x1b", output[i:i + 10]
        if ch == b"\r":
            col = 0
        elif ch == b"\n":
            row += 1
            if row == len(lines):
                lines.append([])
        else:
            line = lines[row]
            line.extend([b" "] * (col + 1 - len(line)))
            line[col] = ch
            col += 1
        i += 1
    return [b"".join(l).rstrip() for l in lines]


def run_on_pty(args, cwd, stdout_on_pty):
    """Runs args with standard error (and standard output with stdout_on_pty, else a pipe) on
    a pseudo-terminal; the terminal's bytes with their arrival times, the pipe's bytes, and
    the arrival time of the loader's last line on standard output."""
    master, slave = pty.openpty()
    out_r, out_w = (None, None) if stdout_on_pty else os.pipe()
    start = time.monotonic()
    p = subprocess.Popen(args, cwd=cwd, stdin=subprocess.DEVNULL, stderr=slave,
                         stdout=slave if stdout_on_pty else out_w)
    os.close(slave)
    if out_w is not None:
        os.close(out_w)
    chunks, piped, loaded = [], b"", None
    open_fds = [master] + ([out_r] if out_r is not None else [])
    while open_fds:
        ready, _, _ = select.select(open_fds, [], [], 60)
        assert ready, "no output for a minute"
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # the terminal's other side has closed
                data = b""
            if not data:
                open_fds.remove(fd)
                os.close(fd)
            elif fd == master:
                chunks.append((time.monotonic() - start, data))
            else:
                piped += data
                if loaded is None and b"// loaded" in piped:
                    loaded = time.monotonic() - start
    assert p.wait() == 0
    return chunks, piped, loaded, time.monotonic() - start


def trace_lines(text):
    """Trace lines without the loader's timing."""
    return [l for l in text.splitlines() if not l.startswith(b"// loaded")]


class StatusLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="status-line-")
        subprocess.run([str(BIN / "gen_learn"), "p", EXAMPLES], cwd=cls.dir, check=True)
        subprocess.run([str(BIN / "gen_learn"), "small", "2000"], cwd=cls.dir, check=True)
        cls.learn = [str(BIN / "vintrel"), "p"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_status_every_two_seconds_then_gone(self):
        chunks, piped, loaded, end = run_on_pty(self.learn, self.dir, stdout_on_pty=False)
        self.assertIsNotNone(loaded)
        drawn = [t for t, data in chunks if any(s in data for s in STATUS)]
        self.assertTrue(drawn)
        self.assertLess(drawn[0] - loaded, 2.0)
        gaps = [b - a for a, b in zip(drawn, drawn[1:])] + [end - drawn[-1]]
        self.assertLess(max(gaps), 2.0, gaps)
        self.assertLessEqual(len(drawn), 4 * (end - loaded) + 2)
        self.assertEqual([l for l in screen(b"".join(d for _, d in chunks)) if l], [])
        self.assertIn(b"Learned hypothesis:", piped)

    def test_trace_lines_scroll_above_the_status_and_stay_alone(self):
        chunks, _, _, _ = run_on_pty(self.learn, self.dir, stdout_on_pty=True)
        shown = screen(b"".join(d for _, d in chunks))
        reference = subprocess.run(self.learn, cwd=self.dir, capture_output=True, check=True)
        self.assertEqual(trace_lines(b"\n".join(shown).strip()), trace_lines(reference.stdout))
        self.assertEqual(reference.stderr, b"")

    def test_no_status_on_a_file_or_at_trace_level_2(self):
        with open(Path(self.dir) / "err", "wb") as err:
            subprocess.run(self.learn, cwd=self.dir, stdout=subprocess.DEVNULL, stderr=err,
                           check=True)
        self.assertEqual((Path(self.dir) / "err").read_bytes(), b"")
        chunks, _, _, _ = run_on_pty([str(BIN / "vintrel"), "-v2", "small"], self.dir,
                                     stdout_on_pty=False)
        self.assertEqual(b"".join(d for _, d in chunks), b"")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
