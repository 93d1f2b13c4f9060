"""The IRC bridge between boards: two door directories, each with its
bridge, linked through two ngircd servers linked to each other, callers on
both sides and a plain IRC user in the channel."""

import os
import re
import time
import unittest

from harness import Caller, DoorDir, HANG_LIMIT, fd_caller
from irc_support import (NGIRCD, BridgeProcess, IrcClient, IrcServer, bridge_ini,
                         wait_until)


class Board:
    """One BBS: a door directory, its bridge and its callers."""

    def __init__(self, test, name):
        self.test = test
        self.name = name
        self.dir = DoorDir()
        self.callers = []
        self.bridge = None

    def start_bridge(self, port, nick, node=50, **kw):
        self.bridge = BridgeProcess(self.dir, bridge_ini(port, nick, node, self.name, **kw))
        return self.bridge

    def caller(self, node, name, alias):
        c = fd_caller(self.dir, self.dir.node(node, name=name))
        self.callers.append(c)
        c.join(alias)
        return c

    def cleanup(self):
        for c in self.callers:
            c.kill()
        if self.bridge:
            self.bridge.stop()
        self.dir.cleanup()


def say(caller, *lines):
    caller.command("E")
    caller.wait_for(">")
    for line in lines:
        caller.line(line)
    caller.line("")
    caller.wait_for("Command")


def act(caller, action, target):
    caller.command("A")
    caller.wait_for("Input Action")
    caller.line(action)
    caller.wait_for("Directed")
    caller.line(target)
    caller.wait_for("Command")


def count(caller, text):
    return caller.raw_text().count(text)


def wait_count(caller, text, n=1, timeout=HANG_LIMIT):
    wait_until(lambda: (caller.pump(0.05), count(caller, text) >= n)[1],
               f"{text!r} {n} times; screen:\n{caller.raw_text()[-2000:]}", timeout)
    caller.settle(0.2)


@unittest.skipIf(NGIRCD is None, "ngircd is not installed: the bridge's IRC tests need it")
class LinkedBoardsTest(unittest.TestCase):
    def setUp(self):
        self.servers = []
        self.boards = []
        self.clients = []
        # irc2 opens the link to irc1, at its start and every few seconds.
        self.irc1 = self.server(IrcServer("irc1.test", peers=[("irc2.test", None, False)]))
        self.irc2 = self.server(IrcServer("irc2.test", peers=[("irc1.test", self.irc1.port, True)]))

    def server(self, s):
        self.servers.append(s)
        if s.proc is None:
            s.start()
        return s

    def board(self, name):
        b = Board(self, name)
        self.boards.append(b)
        return b

    def client(self, port, nick):
        c = IrcClient(port, nick)
        self.clients.append(c)
        return c

    def tearDown(self):
        for c in self.clients:
            c.close()
        for b in self.boards:
            b.cleanup()
        for s in self.servers:
            s.cleanup()

    def linked_boards(self, two_extra=None):
        one = self.board("Board One")
        two = self.board("Board Two")
        one.start_bridge(self.irc1.port, "boardone")
        two.start_bridge(self.irc2.port, "boardtwo", extra=two_extra)
        # A plain user on irc1 sees both bridges once the servers are linked.
        alice = self.client(self.irc1.port, "alice")
        for nick in ("boardone", "boardtwo"):
            wait_until(lambda: (alice.pump(), any(nick in l and (" JOIN " in l or " 353 " in l)
                                                    for l in alice.lines))[1],
                       f"{nick} in the channel; alice got:\n" + "\n".join(alice.lines))
        return one, two, alice

    def test_callers_on_two_boards_talk_through_linked_servers(self):
        one, two, alice = self.linked_boards()
        bob = one.caller(3, "Bob Smith", "Bob")
        sue = two.caller(7, "Sue Jones", "Sue")
        ann = one.caller(4, "Ann Lee", "Ann")

        # W on Board One lists the bridge's node with its channel.
        bob.command("W")
        bob.wait_for("Node: 50 - #gabline")
        bob.wait_for("Press")
        bob.press_enter()
        bob.wait_for("Command")

        say(bob, "Hello from one", "second line")
        wait_count(sue, "[ Net Board One] Bob : ")
        wait_count(sue, "second line")
        raw = sue.raw_text()
        self.assertLess(raw.index("Hello from one"), raw.index("second line"))
        alice.wait_message("<Bob@Board One> second line")
        self.assertIn(("boardone", "<Bob@Board One> Hello from one"), alice.messages())

        say(sue, "Hi back from two")
        wait_count(bob, "[ Net Board Two] Sue : ")
        wait_count(bob, "Hi back from two")
        wait_count(ann, "Hi back from two")

        # Actions go as CTCP ACTION and come back as action lines.
        act(sue, "/hug", "Bob")
        wait_count(bob, "[Net Board Two] - ")
        alice.wait_message("\x01ACTION <Sue@Board Two>")

        # A plain IRC user is seen on both boards, under the network's name.
        alice.say("hi from irc")
        alice.say("\x01ACTION waves\x01")
        for c in (bob, ann, sue):
            wait_count(c, "[ Net IRC] alice : ")
            wait_count(c, "hi from irc")
            wait_count(c, "[Net IRC] - alice waves")

        # A P to the bridge's node answers with who is in the channel.
        bob.command("P")
        bob.wait_for("Send Message To")
        bob.line("50")
        bob.wait_for(">")
        bob.line("who is there?")
        bob.line("")
        bob.wait_for(re.compile(r"In #gabline: .*alice"), screen=False)
        self.assertNotIn("who is there?", str(alice.messages()))

        time.sleep(1)  # anything repeated would have arrived by now
        for c in (bob, ann, sue):
            c.pump(0.2)
        self.assertEqual(count(sue, "Hello from one"), 1)
        self.assertEqual(count(sue, "second line"), 1)
        self.assertEqual(count(bob, "Hi back from two"), 1)
        self.assertEqual(count(bob, "hi from irc"), 1)
        # Nothing comes back to the board that sent it: the sender sees
        # only what he typed, his neighbour the local line once.
        self.assertEqual(count(bob, "Hello from one"), 1)
        self.assertEqual(count(ann, "Hello from one"), 1)
        self.assertEqual(count(sue, "Hi back from two"), 1)
        said = [t for _, t in alice.messages()]
        self.assertEqual(said.count("<Bob@Board One> Hello from one"), 1)
        self.assertEqual(said.count("<Sue@Board Two> Hi back from two"), 1)
        self.assertFalse(any("[ Net" in t for t in said), said)

    def test_lockout_of_the_bridge_keeps_the_network_out(self):
        one, two, alice = self.linked_boards()
        bob = one.caller(3, "Bob Smith", "Bob")
        ann = one.caller(4, "Ann Lee", "Ann")
        bob.command("L")
        bob.wait_for("Lock Out")
        bob.line("50")
        bob.wait_for("Now Locked out")
        alice.say("can you hear me")
        wait_count(ann, "can you hear me")
        time.sleep(1)
        bob.pump(0.2)
        self.assertEqual(count(bob, "can you hear me"), 0)

    def test_a_server_that_stops_and_comes_back(self):
        # Board Two's bridge tries again 3 s after its server went: by then
        # the restarted server has linked to irc1 (it links as it starts),
        # so what Board Two kept reaches the whole network.
        one, two, alice = self.linked_boards({"QueueLines": 3, "ReconnectSeconds": 3})
        bob = one.caller(3, "Bob Smith", "Bob")
        sue = two.caller(7, "Sue Jones", "Sue")
        say(sue, "before the split")
        wait_count(bob, "before the split")

        self.irc2.stop()
        wait_count(sue, "The link to the IRC network is down")
        wait_count(bob, "Board Two left")
        # Lines said meanwhile wait in the bridge; past its bound they are
        # counted as dropped (QueueLines is 3 here, see the board's INI).
        say(sue, "kept one", "kept two", "kept three", "one too many")
        two.bridge.wait_log("local lines wait for the link")
        self.irc2.start()
        # Told a minute after the link went down at the earliest: the room
        # hears of the link at most once a minute.
        wait_count(sue, "The link to the IRC network is back", timeout=HANG_LIMIT + 60)
        wait_count(bob, "kept three")
        two.bridge.wait_log("1 local lines were dropped while the link was down")
        time.sleep(1)
        for c in (bob, sue):
            c.pump(0.2)
        for text in ("kept one", "kept two", "kept three", "before the split"):
            self.assertEqual(count(bob, text), 1, text)
        self.assertEqual(count(bob, "one too many"), 0)
        self.assertEqual(count(sue, "The link to the IRC network is down"), 1)
        self.assertEqual(count(sue, "The link to the IRC network is back"), 1)
        raw = bob.raw_text()
        self.assertLess(raw.index("kept one"), raw.index("kept two"))
        self.assertLess(raw.index("kept two"), raw.index("kept three"))

    def test_two_bridges_of_one_room_never_repeat_each_other(self):
        # One board linked to two channels by two bridges (nodes 50 and 51).
        room = self.board("Board One")
        room.start_bridge(self.irc1.port, "bridgea", node=50)
        second = BridgeProcess(room.dir, bridge_ini(self.irc1.port, "bridgeb", 51, "Board One",
                                                    channel="#other"), "OTHER.INI")
        self.addCleanup(second.stop)
        wait_until(lambda: "Joined #other" in room.bridge.log() and
                   room.bridge.log().count("Joined #") >= 2, "both bridges joined")
        alice = self.client(self.irc1.port, "alice")
        olga = IrcClient(self.irc1.port, "olga", channel="#other")
        self.clients.append(olga)
        bob = room.caller(3, "Bob Smith", "Bob")
        ann = room.caller(4, "Ann Lee", "Ann")
        alice.say("from the first channel")
        olga.say("from the second channel")
        say(bob, "from the room")
        for c in (bob, ann):
            wait_count(c, "from the first channel")
            wait_count(c, "from the second channel")
        alice.wait_message("<Bob@Board One> from the room")
        olga.wait_message("<Bob@Board One> from the room")
        time.sleep(1.5)
        for c in (bob, ann):
            c.pump(0.2)
            self.assertEqual(count(c, "from the first channel"), 1)
            self.assertEqual(count(c, "from the second channel"), 1)
        self.assertEqual(count(ann, "from the room"), 1)
        # What one bridge brought in, the other did not send out.
        self.assertFalse(any("first channel" in t for _, t in olga.messages()), olga.messages())
        self.assertFalse(any("second channel" in t for _, t in alice.messages()), alice.messages())
        self.assertEqual([t for _, t in alice.messages()].count("<Bob@Board One> from the room"), 1)

    def test_hostile_text_from_the_channel_is_harmless(self):
        one = self.board("Board One")
        # The sysop's masked words apply to the network's text too.
        one.dir.write("GABLINE.INI", "[gabline]\r\nMaskedWords=MASKED.TXT\r\n")
        one.dir.write("MASKED.TXT", "darn\r\n")
        one.start_bridge(self.irc1.port, "boardone")
        one.bridge.wait_log("Joined #gabline")
        bob = one.caller(3, "Bob Smith", "Bob")
        mallory = self.client(self.irc1.port, "m|l^o{r}")
        bob.settle(0.3)
        before = len(bob.raw)
        mallory.say(b"\x1b[2J\x1b]0;owned\x07clear \x07bell \x01ctl \x03" b"4,5red\x0f tail")
        mallory.say(b"|unpaired marker and ~paired~ and bad \xff\xfe utf8 caf\xc3\xa9 na\xefve")
        # As long as the server relays (a 10,000-character line is cut by
        # servers; the unit tests give the bridge one directly).
        mallory.say(b"x" * 440)
        mallory.say(b"<Sue@Node  5> posing")
        mallory.say(b"darn it, done")
        wait_count(bob, "**** it, done")
        raw = bytes(bob.raw[before:])
        for bad in (b"\x1b[2J", b"\x1b]", b"\x07", b"\x01", b"\x03"):
            self.assertNotIn(bad, raw)
        text = bob.raw_text()
        self.assertIn("[ Net IRC] m!l'o(r) : ", text)
        self.assertIn("clear bell ctl red tail", text)
        self.assertIn("|unpaired marker", text)
        # UTF-8 became CP437, and so did the Latin-1 of an old client.
        self.assertIn("caf\u00e9 na\u00efve", text)
        # The long line wrapped into lines of 70.
        self.assertNotIn("x" * 71, text)
        self.assertEqual(text.count("x" * 70), 6)
        # A tagged line from the network never reads as a local node.
        self.assertIn("[ Net Node  5] Sue : ", text, text[-600:])
        self.assertNotIn("[ Node   5] Sue", text)


if __name__ == "__main__":
    unittest.main()
