"""Never past column 80, read through the caller's terminal emulator: the
prompt reprinted on a full row, lines between 40-character names, a recent
line with its time, an IRC action and the bridge's notices all go on on the
next row with nothing overwritten (only names in headers are cut, so a
header fits one row); the door's own model of the screen (the sysop's local
screen, read through the monitor) agrees with the caller's after each of
eight Enters on a full 80x25 screen; and a plain-text caller's lines never
reach column 80, on 24-, 25- and 50-row screens."""

import re
import time
import unittest

from harness import DoorTestCase, HANG_LIMIT, fd_caller
from irc_support import NGIRCD, BridgeProcess, IrcClient, IrcServer, bridge_ini, wait_until
from test_monitor import Monitor

HEIGHTS = (24, 25, 50)
PROMPT = "Command [?]: "
WHOLE_PROMPTS = re.compile(r"^(Command \[\?\]: )*Command \[\?\]:$")
ANN = "Annabel Lee of the Kingdom by the Sea xx"  # 40 characters
BOB = "Bartholomew Bob of the Kingdom by the Se"  # 40 characters
ACTIONS = "/WAVE\r\n% waves at ~\r\n"


def full_row(caller, r):
    """Row r as the emulator holds it, all 80 columns."""
    return caller.screen.display[r - 1]


def rows_holding(caller, pattern):
    return [r for r in range(1, 24) if re.search(pattern, caller.row(r))]


class EightyColumnsTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.assertEqual((len(ANN), len(BOB)), (40, 40))
        self.dir.write("action.dat", ACTIONS)

    def start(self, node, alias, rows=25, **kw):
        c = fd_caller(self.dir, self.dir.node(node, name=f"Caller{node} Smith"), rows=rows, **kw)
        self.callers.append(c)
        return c

    def joined(self, node, alias, rows=25, plain=False):
        c = self.start(node, alias, rows, answer_dsr=not plain)
        if len(alias) < 40:
            c.join(alias)
            return c
        # An alias of 40 characters ends the entry by itself: no Enter.
        c.reach_alias_prompt()
        c.send(alias)
        c.wait_for("Other People In Gabline")
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Command")
        return c

    def act(self, sender, target):
        sender.command("A")
        sender.wait_for("Input Action")
        sender.line("/wave")
        sender.wait_for("Directed")
        # A target of 40 characters ends the entry by itself too.
        sender.send(target)
        sender.wait_for("waves at")

    def fill_past_the_bottom(self, sender, listeners, lines=10):
        """Public lines from `sender` until every listener's text window
        has scrolled."""
        for k in range(lines):
            sender.command("E")
            sender.wait_for(">")
            sender.line(f"filler line {k:02d}")
            sender.line("")
            sender.wait_for("Command")
            for c in listeners:
                c.wait_for(f"filler line {k:02d}")
        for c in listeners:
            c.settle(0.3)

    def assert_prompt_rows_whole(self, c, window=True):
        """No prompt split across two rows; with `window`, nothing below
        row 23 (a plain caller's text runs on down the screen instead)."""
        for r in range(1, c.screen.lines + 1):
            text = c.row(r)
            if "Command" in text or "[?]" in text:
                self.assertRegex(text, WHOLE_PROMPTS, f"row {r}:\n{c.text()}")
        if window:
            for r in range(24, c.screen.lines + 1):
                self.assertEqual(c.row(r), "", f"row {r} below the text window:\n{c.text()}")

    def test_eight_enters_on_a_full_screen_the_caller_and_the_door_agree(self):
        bob = self.joined(2, "Bob")
        sue = self.joined(3, "Sue")
        self.fill_past_the_bottom(sue, [bob])
        mon = Monitor(self.dir.path, 2)
        self.addCleanup(mon.kill)
        mon.wait_for(lambda: "Caller2 Smith" in mon.row(24), "the status row")
        prompts_before = bob.raw_text().count(PROMPT.strip())
        for k in range(1, 9):
            with self.subTest(enter=k):
                bob.press_enter()
                wait_until(lambda: (bob.pump(0.05),
                                    bob.raw_text().count(PROMPT.strip()) == prompts_before + k)[1],
                           f"prompt {k + 1}")
                bob.settle(0.2)

                def agree():
                    mon.pump(0.05)
                    return ([mon.row(r).rstrip() for r in range(1, 24)] ==
                            [bob.row(r) for r in range(1, 24)] and
                            (mon.screen.cursor.y, mon.screen.cursor.x) ==
                            (bob.screen.cursor.y, bob.screen.cursor.x))
                deadline = time.monotonic() + HANG_LIMIT
                while not agree():
                    self.assertLess(time.monotonic(), deadline,
                                    f"the door's screen:\n{mon.text()}\nthe caller's:\n"
                                    f"{bob.text()}\ncursors {mon.screen.cursor.y, mon.screen.cursor.x}"
                                    f" {bob.screen.cursor.y, bob.screen.cursor.x}")
                self.assert_prompt_rows_whole(bob)
        # Nine prompts from the first row on: six fill it to column 78, the
        # seventh starts the next row, on the bottom row of the window, which
        # scrolled once.
        self.assertEqual(bob.row(22), PROMPT * 5 + PROMPT.strip())
        self.assertEqual(bob.row(23), PROMPT * 2 + PROMPT.strip())
        self.assertEqual((bob.screen.cursor.y, bob.screen.cursor.x), (22, 39))

    def test_plain_callers_lines_never_reach_column_80_on_every_height(self):
        sue = self.joined(5, "Sue")
        plain = [self.joined(n, f"P{n}", rows, plain=True) for n, rows in enumerate(HEIGHTS, 2)]
        self.fill_past_the_bottom(sue, plain, lines=9)
        for c in plain:
            for _ in range(8):
                c.press_enter()
            c.settle(0.3)
        # A line longer than a row: the action between two 40-character names.
        ann = self.joined(6, ANN)
        self.act(ann, BOB)
        action = re.compile(r"\[Node +6\] - " + re.escape(ANN) + " waves at " + re.escape(BOB))
        for c in plain:
            c.wait_for("waves at", screen=False)
            c.settle(0.3)
            raw = bytes(c.raw).split(b"\x1b[6n")[-1]
            self.assertNotIn(b"\x1b", raw)
            for line in re.split(rb"\r\n|\f", raw):
                self.assertLess(len(line), 80, line)
            self.assert_prompt_rows_whole(c, window=False)
            # Nothing cut: the rows of the action are the whole of it.
            self.assertRegex(c.raw_text().replace("\r\n", ""), action)
            self.assertEqual(c.raw_text().count(PROMPT.strip()), 9 + 1 + 8 + 1)

    def test_forty_character_names_in_headers_and_actions_on_every_height(self):
        self.dir.write("GABLINE.INI", "[gabline]\r\nRecentLines=15\r\nRecentMinutes=60\r\n")
        listeners = [self.joined(n, f"L{n}", rows) for n, rows in enumerate(HEIGHTS, 2)]
        ann = self.joined(5, ANN)
        ann.command("E")
        ann.wait_for(">")
        ann.line("hello from a long name")
        ann.line("")
        ann.wait_for("Command")
        self.act(ann, BOB)
        action = re.compile(r"\[Node +5\] - " + re.escape(ANN) + " waves at " + re.escape(BOB))
        for c in listeners:
            c.wait_for("waves at")
            c.settle(0.3)
            # The header whole on one row, nothing cut.
            self.assertTrue(rows_holding(c, r"^\[ Node +5\] " + re.escape(ANN) + " :$"), c.text())
            # The action: the first 80 columns on one row, the rest below.
            [first] = rows_holding(c, r"^\[Node +5\] - ")
            self.assertRegex(full_row(c, first) + c.row(first + 1), action, c.text())
            self.assert_prompt_rows_whole(c)
        # A caller who joins later sees the lines with their times: the action
        # goes on on the next row there too.
        late = self.joined(7, "Late")
        late.settle(0.3)
        [first] = rows_holding(late, r"^\d\d:\d\d \[Node +5\] - ")
        self.assertRegex(full_row(late, first)[6:] + late.row(first + 1), action, late.text())
        self.assertTrue(rows_holding(late, r"^\d\d:\d\d \[ Node +5\] " + re.escape(ANN) + " :$"))


@unittest.skipIf(NGIRCD is None, "ngircd is not installed: the bridge's IRC tests need it")
class EightyColumnsBridgeTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.irc = IrcServer("irc1.test")
        self.irc.start()
        self.bridge = BridgeProcess(self.dir, bridge_ini(self.irc.port, "boardone", 50, "Board One"))
        self.alice = IrcClient(self.irc.port, "alice")

    def tearDown(self):
        self.alice.close()
        self.bridge.stop()
        self.irc.cleanup()
        super().tearDown()

    def test_network_lines_on_80_columns(self):
        bob = fd_caller(self.dir, self.dir.node(3, name="Bob Smith"))
        self.callers.append(bob)
        bob.join("Bob")
        wait_until(lambda: (self.alice.pump(), any("boardone" in l and " JOIN " in l
                                                   for l in self.alice.lines))[1],
                   "the bridge in the channel")
        # A line from another board under two 40-character names: the header
        # cuts them to fit one row.
        where, nick = "B" * 40, "n" * 40
        self.alice.say(f"<{nick}@{where}> across the boards")
        bob.wait_for("across the boards")
        bob.settle(0.3)
        header = "[ Net " + "B" * 35 + "] " + "n" * 34 + " :"
        self.assertIn(header, [bob.row(r) for r in range(1, 24)], bob.text())
        # An IRC action whose first line (70 characters, as the bridge cuts
        # them) with its "[Net IRC] - " runs past the row: it goes on on the
        # next row, and the action's second line below that.
        long_word = "a" * 64
        self.alice.say(f"\x01ACTION {long_word} tail\x01")
        bob.wait_for("tail")
        bob.settle(0.3)
        [first] = rows_holding(bob, r"^\[Net IRC\] - alice a+")
        self.assertEqual(full_row(bob, first) + bob.row(first + 1),
                         "[Net IRC] - alice " + long_word, bob.text())
        self.assertEqual(bob.row(first + 2), "tail", bob.text())
        # The bridge's own notice, longer than a row.
        self.irc.stop()
        bob.wait_for("lines said here", screen=False)
        bob.settle(0.3)
        [first] = rows_holding(bob, r"^\[Net #gabline\] - The link")
        self.assertIn("The link to the IRC network is down; lines said here wait for it.",
                      full_row(bob, first) + bob.row(first + 1), bob.text())
        for r in range(1, 24):
            self.assertLessEqual(len(bob.row(r)), 80)


if __name__ == "__main__":
    unittest.main()
