/*
 * Drives the message intake end to end: tests plant files in a door directory and add datagrams to
 * door.held, call TakeMessages, then check what was read, what stayed on disk and what the sysop
 * log says. The cases cover the guard, names that vanish, failing reads, empty files, the cutting
 * of text, and the merging of files and datagrams by stamp. GoogleTest builds a new fixture for
 * every test, so the once-a-session log lines and the held messages start afresh each time. Within
 * one test they carry over from call to call, and several tests depend on that.
 */
#include "nodes/message_intake.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "nodes/message_datagram.h"
#include "nodes/node_fixture_test.h"
#include "session/sysop_log.h"
#include "tests/support/faulty_file_system.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MessageIntakeTest : public ::testing::Test, public NodeFixture {
 protected:
  // Node 4 is why the planted names end in ".4" and why the socket test sends to 4.
  MessageIntakeTest() { t.door.session.NodeNumber = 4; }
  std::string P(const std::string& name) const { return t.dir.path() + "/" + name; }
  static std::vector<std::string> Names(const std::vector<MessageFile>& files) {
    std::vector<std::string> names;
    for (const MessageFile& f : files) names.push_back(f.name);
    return names;
  }
};

TEST_F(MessageIntakeTest, HostileFilesAreRefusedAndTakenAwayAndOnlyThePlainOneIsRead) {
  PlantHostileMessageFiles(4);
  Put("PU000005.4", "a real line\r\n");
  const std::vector<std::string> names{"PU000001.4", "PU000002.4", "PU000003.4", "PU000005.4"};
  // The order of the two passes matters. The searched pass removes the three refused names, so the
  // heard pass meets them already gone and skips them. Were the heard pass first, the searched one
  // would report the same three as unreadable with ENOENT.
  for (MessageNames from : {MessageNames::kSearched, MessageNames::kHeard}) {
    const MessageIntake intake = TakeMessages(node, names, from);
    ASSERT_EQ(intake.read.size(), 1u);
    EXPECT_EQ(intake.read[0].name, "PU000005.4");
    EXPECT_EQ(intake.read[0].data, "a real line\r\n");
    EXPECT_TRUE(intake.unreadable.empty());
  }
  // Only the names went, and the plain file waits for its reader's removal.
  EXPECT_EQ(Get("secret"), "TARGET TEXT");
  EXPECT_THAT(Matching("PU", ".4"), ElementsAre("PU000005.4"));
  const std::string log = Get(kSysopLogName);
  EXPECT_THAT(log, HasSubstr("PU000001.4 is a symbolic link: removed unread"));
  EXPECT_THAT(log, HasSubstr("PU000002.4 is a FIFO: removed unread"));
  EXPECT_THAT(log, HasSubstr("PU000003.4 is larger than 64 KB: removed unread"));
  // The link's target holds "TARGET TEXT"; finding none of it in the log shows that the refusal
  // did not quote what the link pointed to.
  EXPECT_EQ(log.find("TARGET"), std::string::npos);
  EXPECT_EQ(RemoveMessage(node, P("PU000005.4")), 0);
  EXPECT_EQ(RemoveMessage(node, P("PU000005.4")), 0);  // already gone: no error
}

TEST_F(MessageIntakeTest, AFileGoneBeforeItsReadIsSkippedOnlyWhenItWasHeardOf) {
  Put("PU000002.4", "here\r\n");
  const std::vector<std::string> names{"PU000001.4", "PU000002.4"};
  // Both calls can share one directory because taking a message in does not remove its file:
  // PU000002.4 is still there for the second call.
  MessageIntake heard = TakeMessages(node, names, MessageNames::kHeard);
  EXPECT_THAT(Names(heard.read), ElementsAre("PU000002.4"));
  EXPECT_TRUE(heard.unreadable.empty());
  MessageIntake searched = TakeMessages(node, names, MessageNames::kSearched);
  EXPECT_THAT(Names(searched.read), ElementsAre("PU000002.4"));
  ASSERT_THAT(Names(searched.unreadable), ElementsAre("PU000001.4"));
  EXPECT_EQ(searched.unreadable[0].err, ENOENT);
}

TEST_F(MessageIntakeTest, AFileThatCannotBeReadIsHandedBackWithItsReason) {
  Put("PU000001.4", "one\r\n");
  Put("PU000002.4", "two\r\n");
  FaultyFileSystem faulty(DefaultFileSystem());
  // The fault strikes the first read and spares the second, so one call shows both that a failed
  // file is handed back and that the files after it are still read.
  faulty.Fail(FsOp::kReadNodeFile, EIO, 1, 1);
  t.door.io.fs = &faulty;
  const MessageIntake intake =
      TakeMessages(node, {"PU000001.4", "PU000002.4"}, MessageNames::kSearched);
  ASSERT_THAT(Names(intake.unreadable), ElementsAre("PU000001.4"));
  EXPECT_EQ(intake.unreadable[0].err, EIO);
  EXPECT_THAT(Names(intake.read), ElementsAre("PU000002.4"));
  EXPECT_TRUE(Has("PU000001.4"));  // not refused: left for its reader to decide
}

TEST_F(MessageIntakeTest, AnEmptyFileJustMadeWaitsForALaterLook) {
  Put("PU000001.4", "");
  const MessageIntake intake = TakeMessages(node, SearchMessages(node), MessageNames::kSearched);
  EXPECT_TRUE(intake.read.empty());
  EXPECT_THAT(node.unwritten.names, ElementsAre("PU000001.4"));
  EXPECT_FALSE(UnwrittenDue(node, t.clock.MonotonicMs()));
  // The clock is the fixture's own, so nothing sleeps. Advancing by exactly 250 ms makes the look
  // due, so the limit itself counts as reached.
  t.clock.Advance(kUnwrittenLookAgainMs);
  EXPECT_TRUE(UnwrittenDue(node, t.clock.MonotonicMs()));
  EXPECT_THAT(t.door.heard.names, ElementsAre("PU000001.4"));
}

// What is read is made into the lines a caller may be shown, for every
// reader alike (nodes/shown_text.h); what is left out is told once.
TEST_F(MessageIntakeTest, MessagesAreTakenAsTheLinesACallerMayBeShown) {
  // The length is given because the text holds a NUL, at which a plain C string would end: 28
  // characters and CR LF, then 16 and CR LF, make 48. NUL, ESC and BEL are dropped from the result
  // while the printable characters around them stay.
  Put("PU000001.4", std::string("}[} ~Node~  @ 3@}]} |Bob| : \r\nnul\0here \x1b]0;t\x07x\r\n", 48));
  std::string many;
  // 40 lines of 602 bytes are 24080 bytes: small enough to pass the 64 KB guard, yet too long both
  // per line (600 against 512) and in total for what is shown.
  for (int i = 0; i < 40; ++i) many += std::string(600, 'y') + "\r\n";
  Put("PU000002.4", many);
  const MessageIntake intake =
      TakeMessages(node, {"PU000001.4", "PU000002.4"}, MessageNames::kSearched);
  ASSERT_EQ(intake.read.size(), 2u);
  EXPECT_THAT(intake.read[0].lines, ElementsAre("}[} ~Node~  @ 3@}]} |Bob| : ", "nulhere ]0;tx"));
  EXPECT_EQ(intake.read[1].lines.size(), 16u);  // 16 lines of 512 bytes: 8 KB
  EXPECT_EQ(intake.read[1].lines[0], std::string(512, 'y'));
  const std::string log = Get(kSysopLogName);
  EXPECT_THAT(log, HasSubstr("Text of " + P("PU000002.4") + " was cut"));
  // A new name, so that an unchanged log proves the cut is told once a session and not once per
  // file.
  Put("PU000003.4", many);
  (void)TakeMessages(node, {"PU000003.4"}, MessageNames::kSearched);
  EXPECT_EQ(Get(kSysopLogName), log);  // once a session
}

// A datagram is text from another process like a file: the same rule.
TEST_F(MessageIntakeTest, ADatagramIsTakenAsTheLinesACallerMayBeShownToo) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += std::string(600, 'y') + "\r\n";
  t.door.held.Add(FormatMessageDatagram(
      {2, 5, MessageKind::kPublic, std::string("nul\0here \x1b]0;t\x07x\r\n", 18)}));
  t.door.held.Add(FormatMessageDatagram({2, 6, MessageKind::kPublic, many}));
  const MessageIntake intake = TakeMessages(node, {}, MessageNames::kHeard);
  ASSERT_EQ(intake.read.size(), 2u);
  EXPECT_THAT(intake.read[0].lines, ElementsAre("nulhere ]0;tx"));
  EXPECT_EQ(intake.read[1].lines.size(), 16u);
  EXPECT_THAT(Get(kSysopLogName), HasSubstr("was cut"));
}

TEST_F(MessageIntakeTest, APlainFileOfAMessagesSizeIsNoProblem) {
  // The two sides of the limit: 65536 bytes pass, 65537 are refused.
  Put("PU000001.4", std::string(kMaxMessageBytes, 'x'));
  Put("PU000002.4", std::string(kMaxMessageBytes + 1, 'x'));
  EXPECT_TRUE(MessageFileProblem(*t.door.io.fs, P("PU000001.4")).ok());
  const Status large = MessageFileProblem(*t.door.io.fs, P("PU000002.4"));
  EXPECT_EQ(large.text(), "larger than 64 KB");
  EXPECT_EQ(large.error(), EFBIG);
  // Gone: the read decides.
  EXPECT_TRUE(MessageFileProblem(*t.door.io.fs, P("PU000009.4")).ok());
}

// A file stamped `stamp_ns` (its modification time, as a sender sets it).
void Stamp(const std::string& path, int64_t stamp_ns) {
  // Splits nanoseconds into whole seconds and the rest: t0 + 10 becomes 1772548205 s and 10 ns.
  // Access and modification time both get this value.
  const timespec times[2] = {{stamp_ns / 1'000'000'000, stamp_ns % 1'000'000'000},
                             {stamp_ns / 1'000'000'000, stamp_ns % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(MessageIntakeTest, DatagramsAndFilesAreTakenTogetherInTheOrderWrittenEachOnce) {
  const int64_t t0 = 1772548205000000000;
  Put("PU143005.4", "file one\r\n");
  Stamp(P("PU143005.4"), t0 + 10);
  Put("PU143006.4", "file two\r\n");
  Stamp(P("PU143006.4"), t0 + 30);
  // Handed over by two senders whose datagrams crossed; one equal to a
  // file's stamp comes after the file.
  t.door.held.Add(FormatMessageDatagram({7, t0 + 40, MessageKind::kPublic, "dgram 40\r\n"}));
  // Added out of order on purpose (40, 5, 30, 20), so that the expected sequence can only come
  // from sorting by stamp, not from the order of arrival.
  t.door.held.Add(FormatMessageDatagram({2, t0 + 5, MessageKind::kPublic, "dgram 5\r\n"}));
  t.door.held.Add(FormatMessageDatagram({3, t0 + 30, MessageKind::kAction, "dgram 30\r\n"}));
  t.door.held.Add(FormatMessageDatagram({3, t0 + 20, MessageKind::kPrivate, "a\r\nb\r\n"}));
  ASSERT_TRUE(MessagesHeld(node));
  const MessageIntake intake =
      TakeMessages(node, {"PU143005.4", "PU143006.4"}, MessageNames::kHeard);
  std::vector<std::string> shown;
  for (const MessageFile& m : intake.read) {
    for (const std::string& line : m.lines) shown.push_back(line);
    EXPECT_EQ(m.ByDatagram(), m.name.empty());
  }
  EXPECT_THAT(shown,
              ElementsAre("dgram 5", "file one", "a", "b", "file two", "dgram 30", "dgram 40"));
  // Indexes count messages, not lines: "a" and "b" are one datagram, stamped t0 + 20, standing
  // third after "dgram 5" and "file one".
  EXPECT_EQ(intake.read[2].stamp_ns, t0 + 20);
  EXPECT_EQ(intake.read[1].stamp_ns, t0 + 10);
  // Taken once: nothing is held any more, and a datagram has nothing to
  // remove.
  EXPECT_FALSE(MessagesHeld(node));
  EXPECT_TRUE(TakeMessages(node, {}, MessageNames::kHeard).read.empty());
  EXPECT_EQ(RemoveMessage(node, intake.read[0]), 0);
  EXPECT_TRUE(Has("PU143005.4"));
}

TEST_F(MessageIntakeTest, DatagramsThatAreNoMessageAreDroppedAndToldOnce) {
  t.door.held.Add("PU143005.4");
  t.door.held.Add("GABMSG9 1 1 P\r\nx\r\n");
  t.door.held.Add(FormatMessageDatagram({2, 9, MessageKind::kPublic, "real\r\n"}));
  t.door.datagrams_dropped = 1;  // one too long for the socket's reader
  const MessageIntake intake = TakeMessages(node, {}, MessageNames::kHeard);
  ASSERT_EQ(intake.read.size(), 1u);
  EXPECT_THAT(intake.read[0].lines, ElementsAre("real"));
  // Two held datagrams that do not parse plus the one already counted in datagrams_dropped make 3.
  // The next junk brings it to 4, not 5, so the earlier drop is not counted again.
  EXPECT_EQ(node.dropped_datagrams.count, 3u);
  t.door.held.Add("junk again");
  TakeMessages(node, {}, MessageNames::kHeard);
  EXPECT_EQ(node.dropped_datagrams.count, 4u);
  const std::string log = Get(kSysopLogName);
  EXPECT_THAT(log, HasSubstr("MSG4.SCK was no message of this door"));
  // The first and last occurrence are the same place, so the socket is named just once although
  // datagrams were dropped in two calls.
  EXPECT_EQ(log.find("MSG4.SCK"), log.rfind("MSG4.SCK"));
}

TEST_F(MessageIntakeTest, WhatWaitsInTheSocketBehindAFullStoreIsTakenBeforeLaterFiles) {
  // The caller typed while 120 lines came: 100 held, the socket's queue
  // full behind them, and files for the rest.
  ASSERT_TRUE(MessageSocket::Open(t.door.door_dir, 4, t.door.messages).ok());
  const int64_t t0 = 1772548205000000000;
  auto datagram = [&](int i) {
    return FormatMessageDatagram({2, t0 + i, MessageKind::kPublic, std::to_string(i) + "\r\n"});
  };
  // One counter runs through all three stages (store, socket, files). It is each message's text
  // and its stamp offset from t0, so the right order is simply 0, 1, 2 and so on.
  int i = 0;
  for (; !t.door.held.full(); ++i) t.door.held.Add(datagram(i));
  MessageSender sender;
  std::vector<std::string> queued;
  for (;; ++i) {
    queued.push_back(datagram(i));
    std::vector<DatagramSend> one{{4, queued.back(), 0}};
    sender.Send(t.door.door_dir, one);
    // Leaves before the increment, so i is still the number of the datagram that was refused, and
    // the first file below takes that number. No number is lost or used twice.
    if (one[0].err != 0) break;  // this one's sender writes its file
  }
  // The last entry is the one refused, so more than one means that the socket really accepted
  // something behind the full store.
  ASSERT_GT(queued.size(), 1u);
  std::vector<std::string> names;
  for (int k = 0; k < 3; ++k, ++i) {
    const std::string name = "PU1430" + std::to_string(10 + k) + ".4";
    Put(name, std::to_string(i) + "\r\n");
    Stamp(P(name), t0 + i);
    names.push_back(name);
  }
  const MessageIntake intake = TakeMessages(node, names, MessageNames::kHeard);
  // i is now the count of all messages. Taking only what door.held had at the start would leave
  // out those queued in the socket, and taking them after the files would break the sequence
  // checked below.
  ASSERT_EQ(int(intake.read.size()), i);
  for (int k = 0; k < i; ++k)
    EXPECT_THAT(intake.read[size_t(k)].lines, ElementsAre(std::to_string(k)));
}

}  // namespace
}  // namespace gabline
