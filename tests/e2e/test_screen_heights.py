"""Callers on screens of 24, 25 and 50 rows while the chat runs past the
bottom of the text window: every line still to be read stays readable, the
newest at the bottom of rows 1-23 with the earlier ones above it, the
prompt below it, and nothing ever below row 23."""

import re
import time
import unittest

from harness import DoorTestCase, fd_caller, HANG_LIMIT

HEIGHTS = (24, 25, 50)
PROMPT = "Command [?]:"
HEADER = re.compile(r"^\[.*Node.*\] Sam :$")
PRIVATE = re.compile(r"^Private Message from Node +4 - Sam :$")
ACTION = re.compile(r"^\[Node +4\] - Sam waves at x\d\d$")
TEXT = re.compile(r"^(line|whisper) \d\d from Sam$")


def wait_until(caller, check, timeout=HANG_LIMIT):
    """Pumps the caller's screen until `check()` returns None (all well);
    fails with the last complaint and the screen."""
    deadline = time.monotonic() + timeout
    caller.pump(0)
    while True:
        problem = check()
        if problem is None:
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{problem}; screen ({caller.screen.lines} rows):\n"
                                 f"{caller.text()}")
        caller.pump(0.1)


class ScreenHeightsTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.dir.write("action.dat", "/WAVE\r\n% waves at ~\r\n")

    def start(self, node, alias, rows=25):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"), rows=rows)
        self.callers.append(c)
        c.join(alias)
        return c

    def rows(self, c):
        return [c.row(r) for r in range(1, c.screen.lines + 1)]

    def below_window_blank(self, c):
        rows = self.rows(c)
        for r in range(24, len(rows) + 1):
            if rows[r - 1]:
                return f"row {r} below the text window holds {rows[r - 1]!r}"
        return None

    def chat_screen_problem(self, c, newest, previous):
        """None when the screen shows `newest` in the text window with
        `previous` above it and the prompt below, every row one whole chat
        line; else what is wrong."""
        problem = self.below_window_blank(c)
        if problem:
            return problem
        rows = self.rows(c)[:23]
        for r, text in enumerate(rows, 1):
            if text and not (text == PROMPT or HEADER.match(text) or PRIVATE.match(text)
                             or ACTION.match(text) or TEXT.match(text)):
                return f"row {r} is no whole chat line: {text!r}"
        where = [r for r, text in enumerate(rows, 1) if text.endswith(newest)]
        if len(where) != 1:
            return f"{newest!r} is on rows {where}"
        at = where[0]
        if previous is not None:
            before = [r for r, text in enumerate(rows[:at - 1], 1) if text.endswith(previous)]
            if not before:
                return f"{previous!r} is not above {newest!r} (row {at})"
        if PROMPT not in rows[at:]:
            return f"no prompt below {newest!r} (row {at})"
        return None

    def send_public(self, c, text):
        c.command("E")
        c.wait_for(">")
        c.line(text)
        c.line("")

    def test_public_lines_actions_and_a_private_message_scroll_on_every_height(self):
        listeners = [self.start(n + 1, alias, rows)
                     for n, (alias, rows) in enumerate(zip(("Ann", "Bea", "Cyd"), HEIGHTS))]
        sam = self.start(4, "Sam")
        previous = None
        for i in range(40):
            if i % 5 == 4:
                sam.command("A")
                sam.wait_for("Input Action (including the /) :")
                sam.line("/wave")
                sam.wait_for("Enter NAME (Not Node #) of Person Action is Directed:")
                sam.line(f"x{i:02d}")
                newest = f"waves at x{i:02d}"
                targets = listeners
            elif i == 22:
                # A private message to each listener in turn, the same text.
                newest = f"whisper {i:02d} from Sam"
                for node in (1, 2, 3):
                    sam.command("P")
                    sam.wait_for("Enter Node Number to Send Message To:")
                    sam.line(str(node))
                    sam.wait_for(">")
                    sam.line(newest)
                    sam.line("")
                targets = listeners
            else:
                newest = f"line {i:02d} from Sam"
                self.send_public(sam, newest)
                targets = listeners
            for c in targets:
                wait_until(c, lambda c=c: self.chat_screen_problem(c, newest, previous))
            wait_until(sam, lambda: self.below_window_blank(sam))
            previous = newest

    def test_who_listing_of_31_nodes_on_every_height(self):
        callers = [self.start(n, f"Who{n}", rows) for n, rows in enumerate(HEIGHTS, 1)]
        # With the three callers, 31 nodes are present.
        for k in range(10, 38):
            self.dir.write(f"NOD.{k}", f"|Node:| {k} ^-^ Ghost{k} @From@ Nowhere\r\n")
        for c in callers:
            c.settle(0.3)
            c.command("W")
            pages = []
            for last in ("Ghost21", "Ghost36", "Ghost37"):
                c.wait_for(last)
                c.wait_for("Press")
                c.settle(0.3)
                problem = self.below_window_blank(c)
                self.assertIsNone(problem, c.text())
                self.assertIn("to Continue", c.row(23), c.text())
                ghosts = re.findall(r"(?:Ghost|Who)(\d+)", c.text())
                self.assertEqual(len(ghosts), len(set(ghosts)), c.text())
                pages.append(ghosts)
                c.press_enter()
            c.wait_for(PROMPT)
            seen = [g for page in pages for g in page]
            self.assertEqual(sorted(seen, key=int),
                             ["1", "2", "3"] + [str(k) for k in range(10, 38)])

    def test_screen_file_longer_than_a_page_on_every_height(self):
        help_lines = [f"help line {k:02d}" for k in range(1, 31)]
        for name in ("pHELP.ans", "pHELP.asc"):
            self.dir.write(name, "\r\n".join(help_lines) + "\r\n")
        for n, rows in enumerate(HEIGHTS, 1):
            c = self.start(n, f"Help{n}", rows)
            c.command("H")
            c.wait_for("or (E) to Exit")
            c.settle(0.3)
            self.assertIsNone(self.below_window_blank(c), c.text())
            self.assertEqual([c.row(r) for r in range(1, 22)], help_lines[:21], c.text())
            self.assertIn("Press (ENTER) to Continue or (E) to Exit", c.row(23))
            c.press_enter()
            c.wait_for("help line 30")
            c.wait_for("Press (ENTER) to Continue")
            c.settle(0.3)
            self.assertIsNone(self.below_window_blank(c), c.text())
            self.assertEqual([c.row(r) for r in range(1, 10)], help_lines[21:], c.text())
            self.assertIn("Press (ENTER) to Continue", c.row(23))
            self.assertNotIn(b"\x00", bytes(c.raw))
            c.press_enter()
            c.wait_for(PROMPT)
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)

    def test_sysop_chat_past_the_bottom_on_every_height(self):
        from test_monitor import ESC, F10, Monitor
        for n, rows in enumerate(HEIGHTS, 1):
            c = self.start(n, f"Chat{n}", rows)
            mon = Monitor(self.dir.path, n)
            self.addCleanup(mon.kill)
            mon.wait_for(lambda: f"Chat{n}" in mon.row(24) or "Smith" in mon.row(24),
                         "the status row")
            mon.send(F10)
            c.wait_for("Sysop CHAT active at")
            previous = None
            for i in range(30):
                newest = f"chat line {i:02d}"
                c.line(newest)
                wait_until(c, lambda: self.chat_lines_problem(c.rows_of(23), newest, previous)
                           or self.below_window_blank(c))
                # The sysop's own screen scrolls its window alike and keeps
                # the status rows.
                mon.wait_for(lambda: self.chat_lines_problem(
                    [mon.row(r).rstrip() for r in range(1, 24)], newest, previous) is None,
                    f"{newest!r} on the monitor")
                self.assertIn("Smith", mon.row(24))
                previous = newest
            mon.send(ESC)
            c.wait_for("Sysop CHAT ended at")
            c.wait_for("Press")
            c.press_enter()
            c.wait_for(PROMPT)
            mon.kill()

    def chat_lines_problem(self, rows, newest, previous):
        where = [r for r, text in enumerate(rows, 1) if text == newest]
        if len(where) != 1:
            return f"{newest!r} is on rows {where}"
        if previous is not None and previous not in rows[:where[0] - 1]:
            return f"{previous!r} is not above {newest!r} (row {where[0]})"
        return None


if __name__ == "__main__":
    unittest.main()
