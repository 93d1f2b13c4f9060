"""What callers' terminals really send for what they type, as recorded in
tests/fixtures/syncterm: SyncTERM's CP437 letters and box characters, a
UTF-8 terminal's characters, Enter as CR NUL and CR LF, and the cursor and
function keys, which change nothing at the prompt and never reach a line.
Each is also sent one byte per write."""

import codecs
import time
import unittest

from harness import DoorTestCase, SocketCaller, door32_sys, fd_caller, fixture, socket_pair

PROMPT = "Command [?]:"
TEXT = "café crème £ 5 ╔═╗"


def byte_fixture(name):
    """The cases of tests/fixtures/syncterm/<name>: name -> bytes."""
    cases = {}
    with open(fixture("syncterm", name)) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                cases[words[0]] = bytes(int(h, 16) for h in words[1:])
    return cases


KEYS = byte_fixture("keys.txt")
TYPED = byte_fixture("typed.txt")


def one_byte_per_write(caller, data):
    """Sends `data` as separate writes, a little apart, so the door reads
    them one by one."""
    for b in data:
        caller.send(bytes([b]))
        time.sleep(0.003)


class CallerKeysTest(DoorTestCase):
    def start(self, node, alias, *extra, utf8_screen=False, enter=b"\r", join=True):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"), *extra, enter=enter)
        if utf8_screen:
            c._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.callers.append(c)
        if join:
            c.join(alias)
        return c

    def socket_caller(self, node, alias):
        """A caller on a telnet socket (Mystic's id: telnet mode), Enter as
        CR NUL."""
        ours, theirs = socket_pair()
        drop = door32_sys(2, theirs.fileno(), bbs_id="Mystic 1.12 A48", node=node, alias=alias)
        drop_path = self.dir.write(f"node{node}/DOOR32.SYS", drop)
        cfg = self.dir.write(f"node{node}/gab.cfg", f"{drop_path}\r\nTest BBS\r\nSam\r\nSysop\r\n")
        c = SocketCaller(self.dir.path, [cfg], ours, theirs, enter=TYPED["enter-cr-nul"])
        self.callers.append(c)
        c.join(alias)
        return c

    def say(self, caller, line_bytes, split=False):
        caller.command("E")
        caller.wait_for(">")
        data = line_bytes + caller.enter
        if split:
            one_byte_per_write(caller, data)
        else:
            caller.send(data)
        caller.line("")
        caller.wait_for(PROMPT)

    def test_syncterm_cp437_typing_reaches_cp437_and_utf8_nodes(self):
        ann = self.start(2, "Ann")
        uli = self.start(3, "Uli", "/UTF8", utf8_screen=True)
        senders = [
            ("stdio, Enter as CR NUL", self.start(4, "Cy", enter=TYPED["enter-cr-nul"]), False),
            ("stdio, Enter as CR LF, one byte per write",
             self.start(5, "Di", enter=TYPED["enter-cr-lf"]), True),
            ("telnet socket, Enter as CR NUL", self.socket_caller(6, "Ed"), False),
        ]
        line = TYPED["cp437-line"]
        self.assertEqual(line.decode("cp437"), TEXT)
        for n, (label, sender, split) in enumerate(senders, 1):
            with self.subTest(label):
                self.say(sender, line + b" %d" % n, split)
                ann.wait_for(f"{TEXT} {n}")
                uli.wait_for(f"{TEXT} {n}")
                self.assertIn(f"{TEXT} {n}".encode("utf-8"), bytes(uli.raw))
                sender.wait_for(f"{TEXT} {n}")  # the editor's echo
        # Each Enter was one: no empty message, no stray NUL or LF line.
        self.assertEqual(ann.raw_text().count(TEXT), 3)

    def test_a_utf8_caller_behaves_as_before(self):
        ann = self.start(2, "Ann")
        uli = self.start(3, "Uli")
        text = ("caf".encode() + TYPED["utf8-e-acute"] + b" " + TYPED["utf8-euro"] +
                TYPED["utf8-emoji"] + b" ok")
        self.say(uli, text)
        ann.wait_for("café  ok")
        self.assertNotIn(b"\xe2\x82\xac", bytes(ann.raw))
        self.assertNotIn(b"\x9f\x98", bytes(ann.raw))
        # Decided UTF-8 for the visit: a CP437 byte later is no letter.
        self.say(uli, b"x\x82y")
        ann.wait_for("xy")

    def test_box_pairs_as_the_first_keys_of_a_visit_arrive_as_typed(self):
        ann = self.start(2, "Ann")
        c = self.start(3, "Box", join=False)
        c.reach_alias_prompt()
        alias = TYPED["cp437-double"] + TYPED["cp437-single"]
        c.send(alias + b"\r")
        c.wait_for("Other People In Gabline")
        self.assertIn(b"^-^ " + alias + b" @From@", self.dir.read("NOD.3", binary=True))
        c.wait_for("Node: 3 - ═╗─┐")
        c.press_enter()
        c.wait_for(PROMPT)
        self.say(c, TYPED["cp437-blocks"] + b" blocks")
        ann.wait_for("█▓ blocks")

    def test_cursor_and_function_keys_at_the_prompt_change_nothing(self):
        c = self.start(2, "Ann")
        c.settle()
        screen, cursor, sent = c.text(), (c.screen.cursor.y, c.screen.cursor.x), len(c.raw)
        for name, key in KEYS.items():
            for split in (False, True):
                with self.subTest(key=name, one_byte_per_write=split):
                    if split:
                        one_byte_per_write(c, key)
                    else:
                        c.send(key)
                    c.settle(0.2)
                    # No command ran and no prompt was printed again: the
                    # door sent nothing at all.
                    self.assertEqual(len(c.raw), sent, bytes(c.raw[sent:]))
                    self.assertEqual(c.text(), screen)
                    self.assertEqual((c.screen.cursor.y, c.screen.cursor.x), cursor)
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)

    def test_cursor_keys_in_the_editor_never_reach_the_line(self):
        ann = self.start(2, "Ann")
        bob = self.start(3, "Bob")
        left = KEYS["left"]
        for n, split in enumerate((False, True), 1):
            with self.subTest(one_byte_per_write=split):
                typed = b"abc" + left + left + b"Z%d" % n
                self.say(bob, typed, split)
                ann.wait_for(f"abcZ{n}")
                bob.wait_for(f"abcZ{n}")
        # Every other key typed between letters: none of it arrives.
        self.say(bob, b"k" + b"".join(KEYS.values()) + b"k", True)
        ann.wait_for("kk")
        self.assertNotIn("[D", ann.raw_text())
        self.assertNotIn("[D", bob.raw_text())


if __name__ == "__main__":
    unittest.main()
