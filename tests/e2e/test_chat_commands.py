"""The chat's commands between real nodes: private messages, lockouts,
actions, telegrams, who is here, brief and help."""

import os
import re
import time
import unittest

from harness import DoorTestCase, Caller, DoorDir, fd_caller, HANG_LIMIT


class ChatCommandsTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.dir.write("action.dat", "/HUG  \r\n% hugs ~ tightly!\r\n/WAVE\r\n% waves at ~\r\n")
        self.dir.write("paction.dat", "/WINK\n% (node #) winks at you\n")

    def start(self, node, alias, **kw):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"), **kw)
        self.callers.append(c)
        c.join(alias)
        return c

    def send_public(self, c, text):
        c.command("E")
        c.wait_for(">")
        c.line(text)
        c.line("")

    def send_private(self, c, node, text):
        c.command("P")
        c.wait_for("Enter Node Number to Send Message To:")
        c.line(str(node))
        c.wait_for(">")
        c.line(text)
        c.line("")

    def action(self, c, name, target):
        c.command("A")
        c.wait_for("Input Action (including the /) :")
        c.line(name)
        c.wait_for("Enter NAME (Not Node #) of Person Action is Directed:")
        c.line(target)

    def settle_all(self):
        for c in self.callers:
            c.settle(0.5)

    def test_private_messages_and_lockouts(self):
        bob = self.start(2, "Bob")
        sue = self.start(3, "Sue")
        ann = self.start(4, "Ann")

        self.send_private(bob, 3, "just for you")
        sue.wait_for("Private Message from Node  2 - Bob :", screen=False)
        sue.wait_for("just for you", screen=False)
        self.settle_all()
        self.assertNotIn("just for you", ann.raw_text())

        bob.command("P")
        bob.wait_for("Enter Node Number to Send Message To:")
        bob.line("7")
        bob.wait_for("Not an Active Node!")

        # Bob locks Sue out: nothing from Sue reaches Bob, while Bob's
        # messages still reach Sue.
        bob.command("L")
        bob.wait_for("Enter Node # To Lock Out [ENTER Alone Aborts]:")
        bob.line("3")
        bob.wait_for("Node # 3 Now Locked out")
        self.assertTrue(self.dir.exists("2LOC.3"))
        self.send_public(sue, "public from sue")
        self.action(sue, "/hug", "Everyone")
        sue.command("P")
        sue.wait_for("Enter Node Number to Send Message To:")
        sue.line("2")
        sue.wait_for("You're Locked out of That Node!")
        ann.wait_for("public from sue", screen=False)
        ann.wait_for("Sue hugs Everyone tightly!", screen=False)
        self.send_public(bob, "bob still talks")
        sue.wait_for("bob still talks", screen=False)
        self.settle_all()
        self.assertNotIn("public from sue", bob.raw_text())
        self.assertNotIn("Sue hugs Everyone", bob.raw_text())

        # U lifts the lockout.
        bob.command("U")
        bob.wait_for("Enter Node # To UnLock [ENTER Alone Aborts]:")
        bob.line("3")
        bob.wait_for("Node # 3 Now UnLocked")
        self.send_public(sue, "heard again")
        bob.wait_for("heard again", screen=False)

        # L then Q leaves no lockout file behind.
        bob.command("L")
        bob.wait_for("Enter Node # To Lock Out [ENTER Alone Aborts]:")
        bob.line("12")
        bob.wait_for("Now Locked out")
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)
        self.assertEqual([n for n in self.dir.listing() if n.upper().startswith("2LOC.")], [])

    def test_actions_reach_everybody_including_the_sender(self):
        bob = self.start(5, "Bob")
        sue = self.start(6, "Sue")
        self.action(bob, "/hug", "Sue")
        for c in (bob, sue):
            c.wait_for("[Node  5] - Bob hugs Sue tightly!", screen=False)

        sue.command("K")
        sue.wait_for("Input Action (including the /) :")
        sue.line("/wink")
        sue.wait_for("Enter NODE NUMBER that the action is Directed:")
        sue.line("5")
        bob.wait_for("Sue (node 6) winks at you", screen=False)

        # Locking out one's own node stops one's own actions.
        bob.command("L")
        bob.wait_for("Enter Node # To Lock Out")
        bob.line("5")
        bob.wait_for("Now Locked out")
        self.action(bob, "/wave", "all")
        sue.wait_for("Bob waves at all", screen=False)
        bob.settle(0.5)
        self.assertNotIn("Bob waves at all", bob.raw_text())

    def test_telegram_is_written_into_the_lovelink_directory(self):
        love = os.path.join(self.dir.path, "Lovelink")
        os.makedirs(love)
        with open(os.path.join(love, "5.NOD"), "w") as f:
            f.write("x")
        self.dir.write("LOVELINK.INF", love + "\n")
        bob = self.start(1, "Bob")
        bob.command("T")
        bob.wait_for("Enter Node NUMBER in Lovelink You Wish to Send a Telegram Too:")
        bob.line("5")
        bob.wait_for("1:")
        bob.line("Hello there")
        bob.wait_for("2:")
        bob.line("")
        bob.wait_for("Telegram Sent to node  5")
        names = [n for n in os.listdir(love) if n.startswith("T")]
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], r"^T\d{6} 5$")
        with open(os.path.join(love, names[0]), "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertEqual(lines[0], b"^" + b"\x03" * 80 + b"^")
        self.assertEqual(lines[3], b"Hello there")
        self.assertEqual(lines[4:8], [b""] * 4)

    def test_who_pages_over_thirty_one_nodes(self):
        bob = self.start(1, "Bob")
        for k in range(10, 40):
            self.dir.write(f"NOD.{k}", f"|Node:| {k} ^-^ Ghost{k} @From@ Nowhere\r\n")
        bob.settle(0.3)
        before = bob.raw_text().count("to Continue")
        bob.command("W")
        for last in ("Ghost23", "Ghost38", "Ghost39"):
            bob.wait_for(last)
            bob.wait_for("Press")
            bob.settle(0.3)
            bob.press_enter()
        bob.wait_for("Command")
        bob.settle(0.3)
        self.assertEqual(bob.raw_text().count("to Continue") - before, 3)

    def test_brief_and_help_follow_the_terminal(self):
        self.dir.write("brief.ans", "\x1b[1;33mANSI BRIEF\r\n")
        self.dir.write("brief.asc", "PLAIN BRIEF\r\n")
        self.dir.write("pHELP.ans", "\x1b[1;32mANSI HELP\r\n")
        self.dir.write("pHELP.asc", "PLAIN HELP\r\n")
        ansi = self.start(1, "Ann")
        ansi.command("H")
        ansi.wait_for("ANSI HELP")
        ansi.press_enter()
        ansi.wait_for("Command")
        ansi.command("?")
        ansi.wait_for("ANSI BRIEF")

        plain = fd_caller(self.dir, self.dir.node(2, name="Pat Smith"), answer_dsr=False)
        self.callers.append(plain)
        plain.join("Pat")
        plain.command("H")
        plain.wait_for("PLAIN HELP")


if __name__ == "__main__":
    unittest.main()
