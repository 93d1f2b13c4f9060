/*
 * Exercises the record of recent lines, from the text of one entry to the choice shown to a
 * reader. The plain tests check FormatRecentEntry against ParseRecentRecord, and ChooseRecent on
 * entries built in memory. The append tests work on real files in a temporary directory and judge
 * AppendRecent by its Status, the RecentWrite it reports and the bytes left on disk. Time comes
 * from a FakeClock or from stamps passed in, so no result depends on when the tests run.
 */
#include "nodes/recent_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/fake_file_locks.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kMinute = 60 * kSecond;

RecentEntry Entry(int64_t stamp, int node, std::vector<std::string> lines) {
  return RecentEntry{stamp, node, std::move(lines)};
}

// Reduces entries to their stamps, so that one comparison checks both which entries were kept and
// in what order.
std::vector<int64_t> Stamps(const std::vector<RecentEntry>& entries) {
  std::vector<int64_t> out;
  for (const auto& e : entries) out.push_back(e.stamp_ns);
  return out;
}

TEST(RecentRecordFormatTest, AnEntryIsItsFirstLineAndItsDisplayLinesInCrLf) {
  // This stamp is above 2^53, where neighbouring doubles lie 256 apart, so its final 1 would be
  // lost if it ever passed through floating point. The 2 after the node number counts the display
  // lines that follow, without the first line itself.
  EXPECT_EQ(
      FormatRecentEntry(Entry(1772548205000000001, 5, {"}[} ~Node~  @ 5@}]} |Bob| : ", "hello"})),
      "1772548205000000001 5 2\r\n}[} ~Node~  @ 5@}]} |Bob| : \r\nhello\r\n");
  // A line end inside a line (a bridged line, say) cannot split the entry.
  EXPECT_EQ(FormatRecentEntry(Entry(7, 1, {"a\r\nb"})), "7 1 1\r\na  b\r\n");
}

TEST(RecentRecordParseTest, WhatTheWriterWritesIsReadBack) {
  // The empty line and the outer spaces must survive: an entry ends where its count of lines says,
  // not at a blank line.
  std::vector<RecentEntry> entries = {Entry(10, 5, {"one", "", "  three  "}),
                                      Entry(11, 12, {"^[^@Node 12@^]^ - waves"})};
  std::string data;
  for (const auto& e : entries) data += FormatRecentEntry(e);
  RecentRecord record = ParseRecentRecord(data);
  EXPECT_FALSE(record.damaged);
  ASSERT_EQ(record.entries.size(), 2u);
  EXPECT_EQ(record.entries[0].lines, entries[0].lines);
  EXPECT_EQ(record.entries[1].node, 12);
  EXPECT_EQ(record.entries[1].lines, entries[1].lines);
  EXPECT_FALSE(ParseRecentRecord("").damaged);
}

TEST(RecentRecordParseTest, DamageIsSkippedAndTheWholeEntriesKept) {
  const std::string good = "10 5 1\r\nfirst\r\n";
  const std::string last = "30 5 1\r\nlast\r\n";
  // After a bad part the reader picks up again at the next usable first line, which is why 30 is
  // still found. A count of 51 is one past the limit, and the twenty-digit stamp is beyond the
  // int64_t maximum of 9223372036854775807. "20 5 3" announces three lines and has one, so that
  // entry is dropped whole instead of being returned short.
  struct Case {
    const char* what;
    std::string data;
    std::vector<int64_t> stamps;
  } cases[] = {
      {"garbage between entries", good + "garbage\r\n\r\n" + last, {10, 30}},
      {"a first line that is not one", good + "20 x 1\r\nlost\r\n" + last, {10, 30}},
      {"a count of no lines", good + "20 5 0\r\n" + last, {10, 30}},
      {"a count past the limit", good + "20 5 51\r\n" + last, {10, 30}},
      {"a stamp too big to hold", good + "99999999999999999999 5 1\r\nx\r\n" + last, {10, 30}},
      {"a record cut inside an entry", good + "20 5 3\r\none\r\n", {10}},
      {"a last line without its line end", good + "20 5 1\r\ncut", {10}},
      {"an editor's bare line feeds", "10 5 1\nfirst\n", {10}},
      {"no line at all", "\x1a", {}},
  };
  for (const Case& c : cases) {
    RecentRecord record = ParseRecentRecord(c.data);
    // The flag speaks of the bytes, not of lost entries: with bare line feeds entry 10 is read in
    // full and the record still counts as damaged.
    EXPECT_TRUE(record.damaged) << c.what;
    EXPECT_EQ(Stamps(record.entries), c.stamps) << c.what;
  }
}

// An entry another program wrote is read as what a caller may be shown:
// control bytes dropped, a line cut at 512 bytes, the entry at 19 lines
// and 8 KB; an entry the door writes is never cut.
TEST(RecentRecordParseTest, EntriesAreReadAsTextWithinTheBoundsOfAMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    size_t kept_lines;
    size_t kept_bytes;
    bool cut;
  };
  // The first text needs its explicit length of 14, since a plain literal would end at the NUL;
  // without ESC, BEL and NUL, 11 bytes remain. Of the 50 long lines each is cut to 512 bytes, and
  // 16 x 512 = 8192 fills the entry. The last case stays at 19 x 70 = 1330 bytes, so nothing is
  // cut.
  const Case cases[] = {
      {"a title and a NUL", {std::string("x\x1b]0;owned\x07y\x00z", 14)}, 1, 11, false},
      {"one line of 500 KB", {std::string(500 * 1024, 'a')}, 1, 512, true},
      {"50 lines of 10 KB", std::vector<std::string>(50, std::string(10240, 'b')), 16, 8192, true},
      {"a message of 19 lines", std::vector<std::string>(19, std::string(70, 'c')), 19, 19 * 70,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The short second entry proves that the left-out lines of the first are still consumed:
    // stopping at the bound would leave the reader in the middle of entry 10.
    const RecentRecord record = ParseRecentRecord(FormatRecentEntry(Entry(10, 5, c.lines)) +
                                                  FormatRecentEntry(Entry(20, 6, {"after"})));
    // Cutting an entry to its bounds is kept apart from damage, so a long entry alone does not
    // make the record a damaged one.
    EXPECT_FALSE(record.damaged);
    EXPECT_EQ(record.cut, c.cut);
    ASSERT_EQ(record.entries.size(), 2u);
    size_t bytes = 0;
    for (const std::string& line : record.entries[0].lines) {
      bytes += line.size();
      // Without the cast, bytes from 128 up would be negative where char is signed, and would
      // wrongly count as control bytes.
      for (char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 32 || ch == 127);
    }
    EXPECT_EQ(record.entries[0].lines.size(), c.kept_lines);
    EXPECT_EQ(bytes, c.kept_bytes);
    EXPECT_EQ(record.entries[1].lines, std::vector<std::string>{"after"});
  }
}

class RecentAppendTest : public ::testing::Test {
 protected:
  // The locks are a parameter so that a test can pass a FakeFileLocks in place of the real ones,
  // with the same directory and clock.
  RecentPlace Place(FileLocks& locks) { return RecentPlace{fs, locks, clock, dir.path()}; }
  // How the entry went in; the test fails when it was left out.
  RecentWrite Append(const RecentPlace& place, const RecentEntry& entry, const std::string& ext) {
    RecentWrite done = RecentWrite::kAppended;
    const Status kept = AppendRecent(place, entry, ext, done);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(kept.ok()) << kept.text();
    return done;
  }
  // Parses the file afresh at each call, so the checks see what is on disk and not something kept
  // from the append.
  RecentRecord Record() { return ParseRecentRecord(dir.Read("RECENT.DAT")); }

  testing::TempDir dir;
  FileSystem& fs = DefaultFileSystem();
  FakeClock clock;
  PosixFileLocks locks;
};

TEST_F(RecentAppendTest, TheRecordIsCutToItsLastHundredEntriesOnlyOnceItHoldsAHundredAndFifty) {
  for (int i = 1; i <= 155; ++i) {
    const RecentWrite done = Append(Place(locks), Entry(i, 5, {"line " + std::to_string(i)}), "5");
    // One copy in 50 lines: the 151st finds 150 entries.
    EXPECT_EQ(done, i == 151 ? RecentWrite::kRewritten : RecentWrite::kAppended) << i;
    if (i == 150) ASSERT_EQ(Record().entries.size(), 150u);
  }
  RecentRecord record = Record();
  EXPECT_FALSE(record.damaged);
  // The 151st append leaves the last hundred, 52 to 151, with its own entry among them; 152 to 155
  // are then added plainly, which makes 104.
  ASSERT_EQ(record.entries.size(), 104u);
  EXPECT_EQ(record.entries.front().stamp_ns, 52);
  EXPECT_EQ(record.entries.front().lines[0], "line 52");
  EXPECT_EQ(record.entries.back().stamp_ns, 155);
  // A reader still gets the newest entries it asks for.
  RecentChoice choice{.max_entries = 100, .now_ns = 200, .max_age_ns = 200, .before_ns = 200};
  // The time limits let all 104 entries through, so only max_entries decides: the newest hundred
  // run from 155 - 99 = 56 to 155.
  const std::vector<RecentEntry> newest = ChooseRecent(record.entries, choice);
  ASSERT_EQ(newest.size(), 100u);
  EXPECT_EQ(newest.front().stamp_ns, 56);
  EXPECT_EQ(newest.back().stamp_ns, 155);
  // The copy replaced the record: no temporary file is left, and the lock
  // file stays.
  for (const char* name : {"RECENT.DAT", "RECENT.LCK"}) EXPECT_TRUE(dir.Exists(name));
  std::vector<std::string> names;
  fs.ListDir(dir.path(), names);
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(RecentAppendTest, ADamagedRecordIsWrittenAnewWithItsWholeEntries) {
  dir.Write("RECENT.DAT", "10 5 1\r\nkept\r\nnoise\r\n20 5 4\r\ncut");
  // The old record ends in "cut" without a line end, so adding at its end would give "cut30 7 1"
  // and spoil the new entry too. Healing keeps entry 10, drops the noise and the unfinished entry
  // 20, and puts the new entry last.
  EXPECT_EQ(Append(Place(locks), Entry(30, 7, {"new"}), "7"), RecentWrite::kHealed);
  EXPECT_EQ(dir.Read("RECENT.DAT"), "10 5 1\r\nkept\r\n30 7 1\r\nnew\r\n");
}

TEST_F(RecentAppendTest, ARecordSpeltInAnotherCaseIsTheRecord) {
  dir.Write("recent.dat", FormatRecentEntry(Entry(10, 5, {"old"})));
  dir.Write("Recent.Lck", "");
  // Both names must be matched without regard to case. A second spelling of the record would split
  // the entries over two files, and a second lock file would let two writers each hold a lock of
  // their own.
  ASSERT_EQ(Append(Place(locks), Entry(20, 5, {"new"}), "5"), RecentWrite::kAppended);
  EXPECT_EQ(ParseRecentRecord(dir.Read("recent.dat")).entries.size(), 2u);
  EXPECT_FALSE(dir.Exists("RECENT.DAT"));
  EXPECT_FALSE(dir.Exists("RECENT.LCK"));
}

TEST_F(RecentAppendTest, ALockHeldElsewhereForFiftyMillisecondsLeavesTheEntryOut) {
  // The fake shares the fixture's clock, so waiting for the lock moves that clock and costs no
  // real time.
  FakeFileLocks fake(clock);
  fake.HeldByAnotherUntil(FakeFileLocks::kForever);
  dir.Write("RECENT.DAT", FormatRecentEntry(Entry(10, 5, {"old"})));
  RecentWrite done = RecentWrite::kAppended;
  const Status busy = AppendRecent(Place(fake), Entry(20, 5, {"new"}), "5", done);
  EXPECT_EQ(busy.error(), EWOULDBLOCK);
  EXPECT_EQ(busy.text(), dir.path() + "/RECENT.LCK stayed locked for 50 ms");
  // The clock stands at exactly the limit: the writer used its whole wait and no more before
  // giving up.
  EXPECT_EQ(clock.MonotonicMs(), kRecentLockWaitMs);
  EXPECT_EQ(Record().entries.size(), 1u);

  // Held only briefly: the writer waits and adds its entry.
  fake.HeldByAnotherUntil(clock.MonotonicMs() + 20);
  // The lock comes free after 20 ms, inside the 50 ms a writer waits, and the wait is counted anew
  // for this append.
  EXPECT_EQ(Append(Place(fake), Entry(30, 5, {"later"}), "5"), RecentWrite::kAppended);
  EXPECT_FALSE(fake.held());  // let go after writing
  EXPECT_EQ(Record().entries.size(), 2u);
}

TEST_F(RecentAppendTest, ARecordThatCannotBeWrittenFailsWithoutThrowing) {
  // A directory where the record should be, and a record too big to be one.
  dir.Write("RECENT.DAT/x", "");
  RecentWrite done = RecentWrite::kAppended;
  const Status failed = AppendRecent(Place(locks), Entry(20, 5, {"new"}), "5", done);
  EXPECT_EQ(failed.error(), EINVAL);
  EXPECT_EQ(failed.text(), dir.path() + "/RECENT.DAT is not a plain file: Invalid argument");
  RecentRecord record;
  // Reading refuses the directory with the same error as appending does.
  EXPECT_EQ(ReadRecent(fs, dir.path(), record).error(), EINVAL);

  testing::TempDir big;
  big.Write("RECENT.DAT", std::string(kRecentReadLimit + 1, 'x'));
  RecentPlace place{fs, locks, clock, big.path()};
  // Unlike the directory, a file one byte past kRecentReadLimit does not make the append fail: it
  // is replaced, and none of its content is carried over.
  EXPECT_EQ(Append(place, Entry(20, 5, {"new"}), "5"), RecentWrite::kHealed);
  EXPECT_EQ(big.Read("RECENT.DAT"), "20 5 1\r\nnew\r\n");
}

// RECENT.DAT and RECENT.LCK are node files: a link planted under either
// name is never read or written through; the next writer puts a record of
// its own in the link's place.
TEST_F(RecentAppendTest, LinksUnderTheRecordsNamesAreNeverFollowed) {
  testing::TempDir elsewhere;
  elsewhere.Write("secret", FormatRecentEntry(Entry(10, 5, {"TARGET TEXT"})));
  const std::string target = elsewhere.path() + "/secret";
  // ASSERT, because without the link the rest would only test a missing record.
  ASSERT_EQ(::symlink(target.c_str(), (dir.path() + "/RECENT.DAT").c_str()), 0);
  RecentRecord record;
  const Status read = ReadRecent(fs, dir.path(), record);
  EXPECT_EQ(read.error(), ELOOP);
  EXPECT_EQ(read.text(), dir.path() + "/RECENT.DAT is a symbolic link: not read");
  EXPECT_TRUE(record.entries.empty());

  // A link in the record's place does not stop the writer, while reading it is an error. The link
  // itself is replaced, so the file it pointed to keeps its bytes, as the check below shows.
  EXPECT_EQ(Append(Place(locks), Entry(20, 5, {"new"}), "5"), RecentWrite::kReplaced);
  EXPECT_EQ(dir.Read("RECENT.DAT"), "20 5 1\r\nnew\r\n");
  EXPECT_EQ(elsewhere.Read("secret"), FormatRecentEntry(Entry(10, 5, {"TARGET TEXT"})));

  // The lock file as a link: not opened through it, the entry left out.
  testing::TempDir other;
  // The target does not exist, so an open that followed the link and created the file would show
  // up as "lock" in the other directory.
  ASSERT_EQ(::symlink((elsewhere.path() + "/lock").c_str(), (other.path() + "/RECENT.LCK").c_str()),
            0);
  RecentPlace place{fs, locks, clock, other.path()};
  RecentWrite done = RecentWrite::kAppended;
  EXPECT_EQ(AppendRecent(place, Entry(30, 5, {"x"}), "5", done).error(), ELOOP);
  EXPECT_FALSE(elsewhere.Exists("lock"));
  // Without the lock nothing may be written, not even a new record.
  EXPECT_FALSE(other.Exists("RECENT.DAT"));
}

TEST(RecentReadTest, AMissingRecordIsAnEmptyOne) {
  testing::TempDir dir;
  RecentRecord record;
  const Status read = ReadRecent(DefaultFileSystem(), dir.path(), record);
  EXPECT_TRUE(read.ok()) << read.text();
  EXPECT_TRUE(record.entries.empty());
}

TEST(RecentReadTest, APipeUnderTheNameIsNotWaitedOn) {
  testing::TempDir dir;
  // Opening a pipe for reading normally blocks until a writer comes, so a mistake here would show
  // as a test that hangs, not one that fails.
  ASSERT_EQ(::mkfifo((dir.path() + "/RECENT.DAT").c_str(), 0600), 0);
  RecentRecord record;
  EXPECT_EQ(ReadRecent(DefaultFileSystem(), dir.path(), record).error(), EINVAL);
}

// The local stamp of a time of day on a date, as the chat stamps its files.
int64_t At(int day, int hour, int minute) {
  return EpochNs(LocalTime{2026, 3, day, hour, minute, 0, 0});
}

TEST(ChooseRecentTest, CountAgeAndArrivalLimitWhatIsShown) {
  // Entries every ten minutes from 22:50 on the 3rd to 00:30 on the 4th,
  // written out of order once (two senders racing for the lock).
  std::vector<RecentEntry> entries;
  for (int64_t s :
       {At(3, 22, 50), At(3, 23, 0), At(3, 23, 10), At(3, 23, 30), At(3, 23, 20), At(3, 23, 40),
        At(3, 23, 50), At(4, 0, 0), At(4, 0, 10), At(4, 0, 20), At(4, 0, 30)}) {
    entries.push_back(Entry(s, 5, {"x"}));
  }
  struct Case {
    const char* what;
    // Given by position: max_entries, now_ns, max_age_ns, before_ns. In the first case the window
    // runs from 23:15 up to but not including 00:15, which gives 23:20 to 00:10. The age limit is
    // inclusive: 00:10 less 20 minutes is 23:50, and that entry stays.
    RecentChoice choice;
    std::vector<int64_t> stamps;
  } cases[] = {
      {"an hour back across midnight",
       {15, At(4, 0, 15), 60 * kMinute, At(4, 0, 15)},
       {At(3, 23, 20), At(3, 23, 30), At(3, 23, 40), At(3, 23, 50), At(4, 0, 0), At(4, 0, 10)}},
      {"the last three of those",
       {3, At(4, 0, 15), 60 * kMinute, At(4, 0, 15)},
       {At(3, 23, 50), At(4, 0, 0), At(4, 0, 10)}},
      {"exactly the age limit is still in",
       {15, At(4, 0, 10), 20 * kMinute, At(4, 0, 11)},
       {At(3, 23, 50), At(4, 0, 0), At(4, 0, 10)}},
      {"nothing stamped at or after the arrival",
       {15, At(4, 0, 40), 60 * kMinute, At(4, 0, 20)},
       {At(3, 23, 40), At(3, 23, 50), At(4, 0, 0), At(4, 0, 10)}},
      {"off", {0, At(4, 0, 40), 60 * kMinute, At(4, 0, 40)}, {}},
      {"no age at all", {15, At(4, 0, 40), 0, At(4, 0, 40)}, {}},
      {"all long gone", {15, At(4, 5, 0), 60 * kMinute, At(4, 5, 0)}, {}},
  };
  for (const Case& c : cases) {
    // The order is compared too: 23:30 was written before 23:20, yet the result must be sorted by
    // stamp.
    EXPECT_EQ(Stamps(ChooseRecent(entries, c.choice)), c.stamps) << c.what;
  }
}

TEST(ChooseRecentTest, TheNewestWholeEntriesThatFitTheLineLimitAreKept) {
  std::vector<RecentEntry> entries = {Entry(1, 2, {"a", "b", "c"}), Entry(2, 2, {"d", "e"}),
                                      Entry(3, 2, {"f"}), Entry(4, 2, {"g", "h"})};
  struct Case {
    // The entries have 3, 2, 1 and 2 lines, 8 in all, and are taken from the newest back. With a
    // limit of 4, entries 4 and 3 make 3 lines and entry 2 would make 5, so it is left out. Zero
    // means no limit.
    int max_lines;
    std::vector<int64_t> stamps;
  } cases[] = {
      {0, {1, 2, 3, 4}}, {8, {1, 2, 3, 4}}, {7, {2, 3, 4}}, {5, {2, 3, 4}},
      {4, {3, 4}},       {2, {4}},          {1, {4}},  // the newest even when too big
  };
  for (const Case& c : cases) {
    // Stamps 1 to 4 are within the age, before the arrival and fewer than 15, so max_lines alone
    // decides.
    RecentChoice choice{15, 10, 10, 10, c.max_lines};
    EXPECT_EQ(Stamps(ChooseRecent(entries, choice)), c.stamps) << c.max_lines;
  }
}

TEST(ChooseRecentTest, EntriesOfOneStampKeepTheOrderWritten) {
  std::vector<RecentEntry> entries = {Entry(5, 2, {"a"}), Entry(5, 3, {"b"}), Entry(4, 9, {"c"})};
  // The sort by stamp must be stable: 4 moves to the front, while the two entries stamped 5 stay
  // as written, "a" before "b".
  std::vector<RecentEntry> chosen = ChooseRecent(entries, {15, 10, 10, 10});
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0].lines[0], "c");
  EXPECT_EQ(chosen[1].lines[0], "a");
  EXPECT_EQ(chosen[2].lines[0], "b");
}

}  // namespace
}  // namespace gabline
