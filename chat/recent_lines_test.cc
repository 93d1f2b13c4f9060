/*
 * Runs a talker, Sue on node 3, and a joiner, Bob on node 4, as two doors over one directory, so
 * what one delivers the other finds there. The tests follow a line from delivery into RECENT.DAT,
 * onto the joiner's screen and through the intake of live messages, and then cover the setting
 * turned off, the limits, an unreadable record and a lock that is never free. Each door has its
 * own clock, so a test that depends on time moves both with BothAt.
 */
#include "chat/recent_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "chat/chat_fixture_test.h"
#include "chat/incoming.h"
#include "chat/public_lines.h"
#include "nodes/delivery.h"
#include "nodes/node_files.h"
#include "session/sysop_log.h"
#include "tests/support/fake_file_locks.h"

namespace gabline {
namespace {

const std::string kRule = std::string(77, '-') + "\r\n";

// Node 3 (Sue) talks; node 4 (this caller, plain text) joins.
class RecentLinesTest : public ::testing::Test, public ChatFixture {
 protected:
  RecentLinesTest() {
    MakePlain();
    t.door.session.NodeNumber = 4;
    t.door.sysop.RecentLines = 15;
    sender_door.MakeRemoteAnsiCaller();
    sender_door.door.session.NodeNumber = 3;
    // Sharing the caller's directory is what lets each side see the other's presence, message and
    // record files.
    sender_door.door.door_dir = t.dir.path();
    sender_door.door.sysop.RecentLines = 15;
    sender.Alias = "Sue";
    Present(3, "Sue");
  }
  void BothAt(const LocalTime& time) {
    t.clock.Set(time);
    sender_door.clock.Set(time);
  }
  // Bypasses the composer, so the header is put in front by hand, as ComposeLines would do.
  void Says(const std::string& text) { DeliverPublic(sender, {PublicHeader(3, "Sue"), text}); }
  void Joins() {
    Present(4, "Bob");
    // Follows the presence file, the order NoteArrival expects.
    NoteArrival(chat);
  }
  RecentRecord Record() const { return ParseRecentRecord(Get("RECENT.DAT")); }
  int LogLines() const {
    const std::string log = Get(kSysopLogName);
    // Counts line ends, so the result is the number of complete lines in the sysop's log.
    return int(std::count(log.begin(), log.end(), '\n'));
  }

  testing::TestDoor sender_door;
  // Built from sender_door.door, so it has to be declared after sender_door.
  ChatSession sender{sender_door.door};
};

TEST_F(RecentLinesTest, PublicLinesAndActionsAreKeptWithTheirFilesStamps) {
  // Node 4 must be present before anything is said, or there would be no message files to compare
  // the stamps with.
  Present(4, "Bob");
  Says("hello");
  DeliverAction(sender, "^[^@Node  3@^]^ - Sue waves");
  DeliverLine(sender, "}[}@Node 7@}]}- {Sally{:a companion line");
  // The private message and the companion line before it are delivered to node 4 but must stay out
  // of the record.
  WriteMessageFile(sender, "4", {"^Private^ Message from ~Node~ @ 3 -@ }Sue :} ", "psst"});

  RecentRecord record = Record();
  EXPECT_FALSE(record.damaged);
  ASSERT_EQ(record.entries.size(), 2u);
  EXPECT_EQ(record.entries[0].node, 3);
  EXPECT_EQ(record.entries[0].lines, (std::vector<std::string>{PublicHeader(3, "Sue"), "hello"}));
  EXPECT_EQ(record.entries[1].lines, (std::vector<std::string>{"^[^@Node  3@^]^ - Sue waves"}));
  // Each entry carries the stamp of the message files of its delivery.
  std::vector<int64_t> file_stamps;
  // The indexes used below rely on the files coming back in the order they were delivered.
  for (const auto& name : FindAll(chat, "PU*.4")) {
    FileInfo info;
    ASSERT_EQ(DefaultFileSystem().Stat(t.dir.path() + "/" + name, info), 0);
    file_stamps.push_back(info.mtime_ns);
  }
  // Four deliveries reached node 4, yet only the first two have entries.
  ASSERT_EQ(file_stamps.size(), 4u);
  EXPECT_EQ(record.entries[0].stamp_ns, file_stamps[0]);
  EXPECT_EQ(record.entries[1].stamp_ns, file_stamps[1]);
  // The action reached its sender too, with the same stamp.
  std::vector<std::string> own = FindAll(chat, "PU*.3");
  // The action and the companion line; the public message leaves no copy for its sender.
  ASSERT_EQ(own.size(), 2u);
  FileInfo info;
  ASSERT_EQ(DefaultFileSystem().Stat(t.dir.path() + "/" + own[0], info), 0);
  EXPECT_EQ(info.mtime_ns, record.entries[1].stamp_ns);
}

TEST_F(RecentLinesTest, OffNothingIsWrittenOrShown) {
  // Both doors are switched off, because the sender's setting governs writing and the joiner's
  // governs showing.
  sender_door.door.sysop.RecentLines = 0;
  t.door.sysop.RecentLines = 0;
  Says("hello");
  DeliverAction(sender, "^[^@Node  3@^]^ - Sue waves");
  EXPECT_FALSE(Has("RECENT.DAT"));
  EXPECT_FALSE(Has("RECENT.LCK"));
  // A record left from when it was on is not shown either.
  Put("RECENT.DAT", FormatRecentEntry({EpochNs(t.clock.Now()) - 1'000'000'000, 3, {"old"}}));
  Joins();
  ShowRecentLines(chat);
  EXPECT_EQ(t.channel.TakeSent(), "");
}

TEST_F(RecentLinesTest, AJoinerSeesWhatWasSaidBeforeItCameAndEachLineOnce) {
  // The talk crosses midnight, so 23:58 must come before 00:01: the order follows the full stamps
  // and not the hh:mm shown.
  BothAt(LocalTime{2026, 3, 3, 23, 58, 0, 2});
  Says("before midnight");
  BothAt(LocalTime{2026, 3, 4, 0, 1, 30, 3});
  DeliverAction(sender, "^[^@Node  3@^]^ - Sue waves");
  // Said in the very second the caller arrives: it reaches the caller live
  // and is in the record; it is shown once, among the earlier lines.
  BothAt(LocalTime{2026, 3, 4, 0, 2, 0, 3});
  // Node 4 is present before the next line is said, so that line gets a live file as well as an
  // entry. The cut-off is 00:02:01, which lets the 00:02:00 stamp count as earlier.
  Joins();
  Says("as you came");
  // Said after the arrival: live only.
  BothAt(LocalTime{2026, 3, 4, 0, 2, 5, 3});
  Says("after you came");

  ShowRecentLines(chat);
  EXPECT_EQ(t.channel.TakeSent(),
            "Said before you came:\r\n"
            "23:58 [ Node   3] Sue : \r\n23:58 before midnight\r\n"
            "00:01 [Node  3] - Sue waves\r\n"
            "00:02 [ Node   3] Sue : \r\n00:02 as you came\r\n" +
                kRule);
  // Two live files are waiting: "as you came" is dropped as a repeat and only "after you came" is
  // printed.
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\n[ Node   3] Sue : \r\nafter you came\r\n");
  EXPECT_TRUE(Matching("PU", ".4").empty());  // the repeat is gone too
}

TEST_F(RecentLinesTest, TheCountAndTheAgeLimitWhatIsShown) {
  t.door.sysop.RecentLines = 2;
  t.door.sysop.RecentMinutes = 30;
  BothAt(LocalTime{2026, 3, 3, 13, 0, 0, 2});
  Says("too old");
  BothAt(LocalTime{2026, 3, 3, 14, 0, 0, 2});
  Says("one");
  Says("two");
  Says("three");
  // At 14:20 the 14:00 lines are 20 minutes old and pass the limit of 30, while the 13:00 line is
  // 80 minutes old. The count of 2 then keeps the newest two of the three.
  BothAt(LocalTime{2026, 3, 3, 14, 20, 0, 2});
  Joins();
  ShowRecentLines(chat);
  EXPECT_EQ(t.channel.TakeSent(),
            "Said before you came:\r\n"
            "14:00 [ Node   3] Sue : \r\n14:00 two\r\n"
            "14:00 [ Node   3] Sue : \r\n14:00 three\r\n" +
                kRule);

  // Forty minutes on, nothing is young enough: not even the heading.
  ChatSession later(t.door);
  BothAt(LocalTime{2026, 3, 3, 14, 40, 0, 2});
  NoteArrival(later);
  ShowRecentLines(later);
  EXPECT_EQ(t.channel.TakeSent(), "");
}

TEST_F(RecentLinesTest, AnUnreadableRecordShowsNothingAndIsLoggedOnce) {
  // A named pipe under the record's name exists but is no regular file, so reading it as the
  // record fails.
  ASSERT_EQ(::mkfifo((t.dir.path() + "/RECENT.DAT").c_str(), 0600), 0);
  Joins();
  ShowRecentLines(chat);
  // The second call fails the same way but finds read_failure_logged set, so the log stays at one
  // line.
  ShowRecentLines(chat);
  EXPECT_EQ(t.channel.TakeSent(), "");
  EXPECT_EQ(LogLines(), 1);
  EXPECT_NE(Get(kSysopLogName).find("RECENT.DAT"), std::string::npos);
}

TEST_F(RecentLinesTest, ALockHeldElsewhereLeavesEntriesOutCountedAndLoggedOnce) {
  FakeFileLocks locks(sender_door.clock);
  locks.HeldByAnotherUntil(FakeFileLocks::kForever);
  // The door keeps a pointer to this local object, so nothing may be delivered through it after
  // the test body ends.
  sender_door.door.io.locks = &locks;
  Present(4, "Bob");
  Says("one");
  Says("two");
  // Each lost entry is counted, while the log below gets a single line for both.
  EXPECT_EQ(sender.recent_kept.left_out, 2);
  EXPECT_FALSE(Has("RECENT.DAT"));
  // The lines themselves reached their recipient.
  EXPECT_EQ(Matching("PU", ".4").size(), 2u);
  EXPECT_EQ(LogLines(), 1);
  EXPECT_NE(Get(kSysopLogName).find("RECENT.LCK"), std::string::npos);
}

}  // namespace
}  // namespace gabline
