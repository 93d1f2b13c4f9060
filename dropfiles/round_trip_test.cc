// Each format read from a file as a BBS writes it and written back: every
// line but those the writer must change comes back byte for byte, with its
// own line end.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dropfiles/drop_test_util.h"
#include "dropfiles/putsys.h"
#include "tests/support/param_names.h"

namespace gabline::testing {
namespace {

struct RoundTrip {
  std::string before;
  std::string after;
};

// Reads `relative` (already in the door directory), lets `minutes_used`
// minutes pass in the door and writes it back.
RoundTrip ReadAndWriteBack(TestDoor& t, const std::string& relative, int minutes_used) {
  RoundTrip r;
  r.before = t.dir.Read(relative);
  PointAt(t, relative);
  ReadDropFile(t.door);
  ApplyStartInvariants(t.door.session);
  SessionRecord& s = t.door.session;
  s.MinutesInDoor = int16_t(minutes_used);
  s.TimeLeftNow = int16_t(std::max(0, s.TimeLeft - minutes_used));
  EXPECT_TRUE(WriteDropFile(t.door));
  r.after = t.dir.Read(relative);
  return r;
}

// Every line (1-based) not in `may_differ` is the same, end included; the
// lines in it are returned without their ends for the caller to check.
std::map<int, std::string> ExpectSameBut(const RoundTrip& r, const std::set<int>& may_differ,
                                         size_t lines_written) {
  std::vector<std::string> a = LinesWithEnds(r.before), b = LinesWithEnds(r.after);
  EXPECT_EQ(b.size(), lines_written);
  std::map<int, std::string> changed;
  for (size_t i = 0; i < b.size(); ++i) {
    int n = int(i) + 1;
    std::string text = b[i];
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (may_differ.count(n)) {
      changed[n] = text;
      continue;
    }
    if (i >= a.size()) {
      ADD_FAILURE() << "line " << n << " was added";
      continue;
    }
    EXPECT_EQ(b[i], a[i]) << "line " << n;
  }
  return changed;
}

TEST(RoundTripTest, DoorSys) {
  TestDoor t;
  t.dir.Write("node3/DOOR.SYS", ReadHostFile(FixturePath("DOOR.SYS")));
  RoundTrip r = ReadAndWriteBack(t, "node3/DOOR.SYS", 7);
  // 17: MM/DD/YY comes back as MM-DD-YY; 19: the minutes left.
  auto changed = ExpectSameBut(r, {17, 19}, 52);
  EXPECT_EQ(changed[17], "03-02-26");
  EXPECT_EQ(changed[19], "52");
}

TEST(RoundTripTest, UserinfoDatWithItsDoorSys) {
  TestDoor t;
  t.dir.Write("n1/door.sys", ReadHostFile(FixturePath("userinfo/door.sys")));
  t.dir.Write("n1/userinfo.dat", ReadHostFile(FixturePath("userinfo/USERINFO.DAT")));
  const std::string door_sys = t.dir.Read("n1/door.sys");
  RoundTrip r = ReadAndWriteBack(t, "n1/userinfo.dat", 9);
  EXPECT_EQ(t.door.session.DropFileType, kUserinfoDat);
  EXPECT_EQ(t.door.session.DataPhone, "212-555-0199");  // from DOOR.SYS
  // 8: the minutes left. The DOOR.SYS read with it is not written.
  auto changed = ExpectSameBut(r, {8}, 19);
  EXPECT_EQ(changed[8], "50");
  EXPECT_EQ(t.dir.Read("n1/door.sys"), door_sys);
}

TEST(RoundTripTest, DorinfoDef) {
  TestDoor t;
  t.dir.Write("DORINFO1.DEF", ReadHostFile(FixturePath("DORINFO1.DEF")));
  RoundTrip r = ReadAndWriteBack(t, "DORINFO1.DEF", 5);
  // 11, 12: numbers with sign position; 12 the minutes left. Line 6 " 0"
  // keeps its blank: the call did not change it.
  auto changed = ExpectSameBut(r, {11, 12}, 13);
  EXPECT_EQ(changed[11], " 110");
  EXPECT_EQ(changed[12], " 40");
}

TEST(RoundTripTest, SfdoorsDat) {
  TestDoor t;
  t.dir.Write("SFDOORS.DAT", ReadHostFile(FixturePath("SFDOORS.DAT")));
  RoundTrip r = ReadAndWriteBack(t, "SFDOORS.DAT", 4);
  EXPECT_EQ(t.door.session.SpareNumber2, 2147483647);  // line 25 clamped, kept as read
  EXPECT_EQ(t.door.session.SpareNumber6, 1800);        // line 16 times 60
  auto changed = ExpectSameBut(r, {7}, 33);
  EXPECT_EQ(changed[7], "40");
}

TEST(RoundTripTest, TribbsSys) {
  TestDoor t;
  t.dir.Write("TRIBBS.SYS", ReadHostFile(FixturePath("TRIBBS.SYS")));
  RoundTrip r = ReadAndWriteBack(t, "TRIBBS.SYS", 1);
  EXPECT_EQ(t.door.session.ExpertMode, "N");  // line 5 is trimmed ...
  // ... and comes back as read, like every untouched line: only 7 differs.
  auto changed = ExpectSameBut(r, {7}, 18);
  EXPECT_EQ(changed[7], "80");
}

TEST(RoundTripTest, CallinfoBbs) {
  TestDoor t;
  t.dir.Write("CALLINFO.BBS", ReadHostFile(FixturePath("CALLINFO.BBS")));
  t.door.session.MinutesUsed = 12;
  RoundTrip r = ReadAndWriteBack(t, "CALLINFO.BBS", 2);
  EXPECT_EQ(t.door.session.ConnectSpeed, "9600");
  EXPECT_EQ(t.door.session.DownloadKLimit, 2147483647);
  EXPECT_EQ(t.door.session.ErrorCorrecting, -1);
  EXPECT_EQ(t.door.session.NodeNumber, 4);
  // 5: the minutes left; 9: the minutes used.
  auto changed = ExpectSameBut(r, {5, 9}, 36);
  EXPECT_EQ(changed[5], "31");
  EXPECT_EQ(changed[9], "12");
}

TEST(RoundTripTest, GtuserBbsIsNotWrittenBack) {
  TestDoor t;
  t.dir.Write("GTUSER.BBS", ReadHostFile(FixturePath("GTUSER.BBS")));
  PointAt(t, "GTUSER.BBS");
  ReadDropFile(t.door);
  EXPECT_EQ(t.door.session.UserName, "JOHN REESE");
  EXPECT_FALSE(WriteDropFile(t.door));
}

// The drop files of real BBSes. DOOR.SYS: 17 is reformatted when it was
// written with "/", 20 upper-cased; the file comes back with 32 lines when
// line 33 was empty, 33 when 34 was, else 52 (the lines past the format's
// are not written back). DORINFOx.DEF: 11 and 12 get the sign position.
struct RealFile {
  const char* path;
  std::set<int> may_differ;
  size_t lines_written;
};

class RealDropFileTest : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealDropFileTest, ReadAndWrittenBack) {
  const RealFile& f = GetParam();
  TestDoor t;
  std::string name = f.path;
  name = name.substr(name.rfind('/') + 1);
  t.dir.Write("node/" + name, ReadHostFile(RealPath(f.path)));
  RoundTrip r = ReadAndWriteBack(t, "node/" + name, 0);
  ExpectSameBut(r, f.may_differ, f.lines_written);
  // A missing last line end stays missing, a present one stays present.
  EXPECT_EQ(r.before.back() == '\n', r.after.back() == '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Real, RealDropFileTest,
    ::testing::Values(RealFile{"EDandD/DOOR.SYS", {17}, 32}, RealFile{"OpenOLMS/DOOR.SYS", {}, 52},
                      RealFile{"cycon-odyssey/DOOR.SYS", {17}, 52},
                      RealFile{"demoscene/DOOR.SYS", {17}, 52},
                      RealFile{"roo/DOOR.SYS", {32}, 32},  // 31 lines: line 32 is added
                      RealFile{"space-ace/DOOR.SYS", {}, 32},
                      RealFile{"Jezebel/DORINFO1.DEF", {11, 12}, 12},
                      RealFile{"OpenOLMS/DORINFO1.DEF", {11, 12}, 12},
                      RealFile{"sonic_bbs/dorinfo1.def", {11, 12}, 12}),
    [](const ::testing::TestParamInfo<RealFile>& info) { return SpeltBytes(info.param.path); });

TEST(RoundTripTest, AddedLineTakesTheEndOfTheLastLineRead) {
  TestDoor t;
  t.dir.Write("node/DOOR.SYS", ReadHostFile(RealPath("roo/DOOR.SYS")));
  RoundTrip r = ReadAndWriteBack(t, "node/DOOR.SYS", 0);
  EXPECT_EQ(LinesWithEnds(r.after).back(), "\n");  // line 32, empty, LF as the file
}

}  // namespace
}  // namespace gabline::testing
