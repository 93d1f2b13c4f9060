// The text readers on the edge cases of their line tables, bad input, and
// DOOR32.SYS as today's BBSes write it.
#include <gtest/gtest.h>

#include "dropfiles/drop_test_util.h"
#include "dropfiles/putsys.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline::testing {
namespace {

std::vector<std::string> DoorSysLines() {
  std::vector<std::string> l(52, "");
  l[0] = "COM1:";
  l[1] = "19200";
  l[3] = "2";
  l[9] = "Ann Smith";
  l[18] = "60";
  l[19] = "GR";
  l[32] = "C:\\BBS\\";
  l[33] = "C:\\GEN\\";
  return l;
}

TEST(ReadDoorSysTest, LocalLineOneIsComZeroAndLocalWhateverLineTwoSays) {
  TestDoor t;
  auto l = DoorSysLines();
  l[0] = "local";
  ReadAs(t, "DOOR.SYS", CrLf(l));
  EXPECT_EQ(t.door.session.ComPortText, "COM0:");
  EXPECT_EQ(t.door.session.ComPort, 0);
  EXPECT_EQ(t.door.session.ConnectSpeed, "LOCAL");
  ASSERT_TRUE(WriteDropFile(t.door));
  // The word local is not restored: the reader has replaced it with COM0: in the record, and that
  // is what the writer puts back.
  EXPECT_EQ(LinesWithEnds(t.dir.Read("DOOR.SYS"))[0], "COM0:\r\n");
}

TEST(ReadDoorSysTest, EdgeCases) {
  struct Case {
    // Counted from 1 as in the format; the loop subtracts 1 for the index.
    int line;
    std::string text;
    std::function<void(const SessionRecord&)> check;
  };
  // Besides the port and graphics rules, the table pins down the number rules. Values out of range
  // stop at the limits of the field, so 65535 gives 32767 in an int16_t. Halves round to the even
  // number, so 23.5 and 24.5 both give 24. Text that does not start with a number gives 0. For the
  // time 4:59 pm just the hour counts, 4 * 60 = 240.
  const std::vector<Case> cases = {
      {1, "COM16",
       [](auto& s) {
         // 15 is the highest port taken as a real one in these two cases; 16 falls back to port 0
         // and a local session.
         EXPECT_EQ(s.LocalMode, 1);
         EXPECT_EQ(s.ComPort, 0);
       }},
      {1, "COM15",
       [](auto& s) {
         EXPECT_EQ(s.LocalMode, 0);
         EXPECT_EQ(s.ComPort, 15);
       }},
      {20, "RIP", [](auto& s) { EXPECT_EQ(s.ColorOn, -1); }},
      {20, "NG", [](auto& s) { EXPECT_EQ(s.ColorOn, 0); }},
      {20, "gr",
       [](auto& s) {
         EXPECT_EQ(s.ColorOn, -1);
         EXPECT_EQ(s.GraphicsText, "GR");
       }},
      {16, "65535", [](auto& s) { EXPECT_EQ(s.TimesOn, 32767); }},
      {16, "-99999", [](auto& s) { EXPECT_EQ(s.TimesOn, -32768); }},
      {15, "4294967295", [](auto& s) { EXPECT_EQ(s.SecurityLevel, 2147483647); }},
      {21, "23.5", [](auto& s) { EXPECT_EQ(s.PageLength, 24); }},
      {21, "24.5", [](auto& s) { EXPECT_EQ(s.PageLength, 24); }},
      {21, "x9", [](auto& s) { EXPECT_EQ(s.PageLength, 0); }},
      {44, "4:59 pm", [](auto& s) { EXPECT_EQ(s.LogonMinute, 240); }},
      {17, "00/00/00", [](auto& s) { EXPECT_EQ(s.LastCallDate, "00-00-00"); }},
      {38, "Y", [](auto& s) { EXPECT_EQ(s.ErrorCorrecting, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " " + c.text);
    // A fresh door for each case, so that no field set by one case can satisfy the check of the
    // next.
    TestDoor t;
    auto l = DoorSysLines();
    l[c.line - 1] = c.text;
    ReadAs(t, "DOOR.SYS", CrLf(l));
    c.check(t.door.session);
  }
}

// The record holds the clamped values 32767 and 2147483647, yet unchanged fields must go back with
// the digits of the file, since the BBS may use a wider range than the door.
TEST(ReadDoorSysTest, ClampedNumbersGoBackAsRead) {
  TestDoor t;
  auto l = DoorSysLines();
  l[15] = "65535";
  l[14] = "4294967295";
  ReadAs(t, "DOOR.SYS", CrLf(l));
  ASSERT_TRUE(WriteDropFile(t.door));
  auto lines = LinesWithEnds(t.dir.Read("DOOR.SYS"));
  EXPECT_EQ(lines[15], "65535\r\n");
  EXPECT_EQ(lines[14], "4294967295\r\n");
}

TEST(ReadDoorSysTest, ShortFormsComeBackShort) {
  for (int empty_line : {33, 34}) {
    TestDoor t;
    auto l = DoorSysLines();
    l[empty_line - 1] = "";
    ReadAs(t, "DOOR.SYS", CrLf(l));
    ASSERT_TRUE(WriteDropFile(t.door));
    EXPECT_EQ(LinesWithEnds(t.dir.Read("DOOR.SYS")).size(), size_t(empty_line - 1));
  }
}

TEST(ReadDoorSysTest, ShortFileReadsAsEmptyLinesAndSetsTheLogonTime) {
  TestDoor t;
  ReadAs(t, "door.sys", "COM1\n2400\n");
  EXPECT_EQ(t.door.session.TimeLeft, 0);
  EXPECT_EQ(t.door.session.UserName, "");
  EXPECT_EQ(t.door.session.LogonTime, "14:30");
}

// Digits stand for themselves, letters count on from A as 10, so C gives 10 + 2 = 12. Both 0 and a
// name without a node give 1. The lower-case name shows that case does not matter.
TEST(ReadDorinfoTest, NodeFromTheName) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"DORINFO.DEF", 1},   {"DORINFO1.DEF", 1},  {"DORINFO7.DEF", 7}, {"DORINFO0.DEF", 1},
      {"DORINFOA.DEF", 10}, {"dorinfoc.def", 12}, {"DORINFOF.DEF", 15}};
  for (const auto& [name, node] : cases) {
    SCOPED_TRACE(name);
    TestDoor t;
    // Five lines are enough for the reader; the rest read as empty, and the node comes from the
    // file name alone.
    ReadAs(t, name, CrLf({"BBS", "A", "B", "COM1", "2400 BAUD,N,8,1"}));
    EXPECT_EQ(t.door.session.NodeNumber, node);
    EXPECT_EQ(t.door.session.DropFileType, kDorinfoDef);
  }
}

TEST(ReadDorinfoTest, WriteBackSignPositionLocalPortAndNoOptionalLine) {
  TestDoor t;
  ReadAs(
      t, "DORINFO1.DEF",
      CrLf({"BBS", "S", "O", "COM0", "0 BAUD,N,8,1", "0", "JO", "ANN", "TOWN", "1", "10", "45"}));
  // COM0 makes the session local, although nothing in the file uses the word LOCAL.
  EXPECT_EQ(t.door.session.LocalMode, 1);
  t.door.session.TimeLeftNow = 0;
  ASSERT_TRUE(WriteDropFile(t.door));
  auto lines = LinesWithEnds(t.dir.Read("DORINFO1.DEF"));
  // Twelve lines were read, so the optional thirteenth must not appear in the output.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], "COM0\r\n");
  // Numbers are written with a blank in the place of the sign, so 10 goes out as a blank and two
  // digits, even though the file read had no blank there.
  EXPECT_EQ(lines[10], " 10\r\n");
  EXPECT_EQ(lines[11], " 0\r\n");
  // A second write from the same session must show the new time, so the first write may not use up
  // or alter what the writer needs.
  t.door.session.TimeLeftNow = 45;
  ASSERT_TRUE(WriteDropFile(t.door));
  EXPECT_EQ(LinesWithEnds(t.dir.Read("DORINFO1.DEF"))[11], " 45\r\n");
}

TEST(ReadCallinfoTest, ThirtyLinesAndAnUnknownSpeedCode) {
  TestDoor t;
  std::vector<std::string> l(30, "");
  // No speed code is 6, so the text has to pass through the reader and the writer unchanged.
  l[1] = "6";
  l[4] = "20";
  l[28] = "COM2";
  t.door.session.PortSpeed = "keep";
  ReadAs(t, "CALLINFO.BBS", CrLf(l));
  EXPECT_EQ(t.door.session.ConnectSpeed, "6");
  EXPECT_EQ(t.door.session.NodeNumber, 1);
  EXPECT_EQ(t.door.session.PortSpeed, "keep");
  EXPECT_EQ(t.door.session.ComPort, 2);
  ASSERT_TRUE(WriteDropFile(t.door));
  auto lines = LinesWithEnds(t.dir.Read("CALLINFO.BBS"));
  // Thirty lines come in but 36 go out: the writer always adds the optional lines here.
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[1], "6\r\n");
}

TEST(ReadCallinfoTest, SpeedCodesBothWays) {
  for (const auto& [code, speed] :
       std::vector<std::pair<std::string, std::string>>{{"0", "2400"},
                                                        {"1", "300"},
                                                        {"2", "1200"},
                                                        {"3", "9600"},
                                                        {"4", "19200"},
                                                        {"5", "LOCAL"}}) {
    TestDoor t;
    std::vector<std::string> l(36, "");
    l[1] = code;
    // A real port keeps PortCheck from making the session local, so the speed checked below
    // depends on the code alone.
    l[28] = "COM1";
    ReadAs(t, "CALLINFO.BBS", CrLf(l));
    EXPECT_EQ(t.door.session.ConnectSpeed, speed);
    ASSERT_TRUE(WriteDropFile(t.door));
    EXPECT_EQ(LinesWithEnds(t.dir.Read("CALLINFO.BBS"))[1], code + "\r\n");
  }
}

TEST(ReadGtuserTest, TimeLeftIsTheSmallerLimitLessTheMinutesSinceLogon) {
  TestDoor t;                     // the clock says 14:30
  // GTUSER.BBS gives neither node nor port, and the reader must keep these two values, checked at
  // the end.
  t.door.session.NodeNumber = 4;  // from the configuration file
  t.door.session.ComPort = 2;
  ReadAs(t, "GTUSER.BBS", "Z ANN ; 3 LOCAL ANSI 03-03-26 60 45 z 14:20\r\n");
  const SessionRecord& s = t.door.session;
  // The smaller of 60 and 45, less the ten minutes from 14:20 to 14:30.
  EXPECT_EQ(s.TimeLeft, 35);
  EXPECT_EQ(s.SecurityLevel, 27);
  // Two blanks follow the name: one joins first and last name, the other is what ; turns into.
  EXPECT_EQ(s.UserName, "ANN  ");
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.ColorOn, -1);
  EXPECT_EQ(s.LastCallDate, "03-03-26");
  EXPECT_EQ(s.NodeNumber, 4);
  EXPECT_EQ(s.ComPort, 2);
}

TEST(ReadGtuserTest, MinutesSinceLogonCountAcrossMidnightAndForgiveAClockAhead) {
  struct Case {
    int hour, minute;
    const char* logon;
    // The limits in the line are 60 and 45, so each value starts from 45. A logon up to five
    // minutes ahead of the clock counts as 0 minutes ago. At six minutes ahead it counts as the
    // day before, 1440 - 6 = 1434 minutes, and TimeLeft is -1389, not cut off at 0.
    int16_t left;
  } cases[] = {
      {0, 5, "23:50", 45 - 15},      // across midnight
      {23, 59, "00:00", 45 - 1439},  // 23 hours 59 minutes on: no time left
      {14, 30, "14:35", 45},         // the BBS's clock 5 minutes ahead
      {14, 30, "14:31", 45},
      {14, 30, "14:36", 45 - 1434},  // 6 minutes ahead: logged on yesterday
      {14, 30, "14:30", 45},
      {0, 0, "23:59", 45 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logon);
    TestDoor t;
    // Must come before ReadAs, because the minutes since logon are taken from the clock while the
    // file is read.
    t.clock.Set(LocalTime{2026, 3, 4, c.hour, c.minute, 0, 3});
    ReadAs(t, "GTUSER.BBS",
           std::string("Z ANN ; 3 LOCAL ANSI 03-03-26 60 45 z ") + c.logon + "\r\n");
    EXPECT_EQ(t.door.session.TimeLeft, c.left);
  }
}

TEST(ReadGtuserTest, SpeedWordWithComma) {
  TestDoor t;
  // The line has no line end, which must not matter. The digit 5 has character code 53, so the
  // level is 110 - 53 = 57.
  ReadAs(t, "GTUSER.BBS", "5 JOHN REESE 1 19200,9600 ANSI 03-03-26 60 45 x 14:20");
  EXPECT_EQ(t.door.session.PortSpeed, "19200");
  EXPECT_EQ(t.door.session.ConnectSpeed, "9600");
  EXPECT_EQ(t.door.session.SecurityLevel, 57);
}

TEST(ReadSfdoorsTest, LogonSecondsAndTheOptionalLine) {
  TestDoor t;
  std::vector<std::string> l(32, "");
  l[4] = "0";
  // 32700 seconds are 9 hours and 300 seconds, which gives 9:5 because the minutes are not padded.
  l[14] = "32700";
  l[15] = "5";
  ReadAs(t, "SFDOORS.DAT", CrLf(l));
  EXPECT_EQ(t.door.session.LogonTime, "9:5");
  EXPECT_EQ(t.door.session.ConnectSpeed, "LOCAL");
  EXPECT_EQ(t.door.session.LastCallDate, "03-03-26");
  ASSERT_TRUE(WriteDropFile(t.door));
  auto lines = LinesWithEnds(t.dir.Read("SFDOORS.DAT"));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[15], "5\r\n");  // line 16 in the unit it came in
}

TEST(ReadTribbsTest, ZeroSpeedsAreLocalAndComeBackAsZero) {
  TestDoor t;
  std::vector<std::string> l(18, "");
  l[12] = "0";
  l[13] = "0";
  ReadAs(t, "TRIBBS.SYS", CrLf(l));
  EXPECT_EQ(t.door.session.ConnectSpeed, "LOCAL");
  EXPECT_EQ(t.door.session.PortSpeed, "LOCAL");
  ASSERT_TRUE(WriteDropFile(t.door));
  auto lines = LinesWithEnds(t.dir.Read("TRIBBS.SYS"));
  EXPECT_EQ(lines[12], "0\r\n");
  EXPECT_EQ(lines[13], "0\r\n");
}

TEST(ReadDropFileTest, KindByName) {
  // Case is ignored, and DORINFO takes at most one character before .DEF, so DORINFO12.DEF is no
  // drop file. Unknown names give kNoDropFile, not an error.
  const std::vector<std::pair<std::string, DropFileKind>> cases = {
      {"/X/PCBOARD.SYS", kPcboardSys},   {"/X/USERS.SYS", kUsersSys},
      {"/x/door.sys", kDoorSys},         {"/X/DOOR32.SYS", kDoor32Sys},
      {"/X/CALLINFO.BBS", kCallinfoBbs}, {"/X/DORINFO1.DEF", kDorinfoDef},
      {"/X/DORINFO12.DEF", kNoDropFile}, {"/X/SFDOORS.DAT", kSfdoorsDat},
      {"/X/USERINFO.DAT", kUserinfoDat}, {"/X/GTUSER.BBS", kGtuserBbs},
      {"/X/TRIBBS.SYS", kTribbsSys},     {"/X/CHAIN.TXT", kNoDropFile}};
  for (const auto& [path, kind] : cases) EXPECT_EQ(DropFileKindFor(path), kind) << path;
}

TEST(ReadDropFileTest, MissingFileStopsWith53AndTheSysopLogNamesIt) {
  TestDoor t;
  // Names the file without creating it, so the read fails on opening.
  PointAt(t, "DOOR.SYS");
  try {
    ReadDropFile(t.door);
    FAIL() << "no error";
  } catch (const DropFileStop& e) {
    EXPECT_EQ(e.notice, DropFileStop::kSystemFileUnreadable);
    EXPECT_EQ(e.code, 53);
    EXPECT_EQ(e.location, 30);
  }
  EXPECT_NE(t.dir.Read(kSysopLogName).find("Error reading System File!! ("), std::string::npos);
  // ReadDoorSys sets the type before it loads the file, so this checks that a failed read does not
  // leave kDoorSys behind.
  EXPECT_EQ(t.door.session.DropFileType, kNoDropFile);
}

// Bad input ends in the error path, and the BBS's file stays as it was.
TEST(ReadDropFileTest, BadInputEndsInTheErrorPathWithNothingWritten) {
  std::string garbage;
  // Repeatable noise: 7919 is odd, so every run of 256 steps yields each byte value once, the zero
  // byte included.
  for (int i = 0; i < 4096; ++i) garbage += char((i * 7919 + 13) % 256);
  // The number is the expected error code: 13 for bytes that are not text, 6 for a line that is
  // far too long, 5 for a line with too few words. The last entry gives its length, 8, because a
  // string built from the bare literal would end at the zero byte.
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"DOOR.SYS", garbage, 13},
      {"DOOR.SYS", "COM1\r\n" + std::string(1 << 20, 'x') + "\r\n", 6},
      {"CALLINFO.BBS", "NAME\r\n" + std::string(2000, '9') + "\r\n", 6},
      {"GTUSER.BBS", "5 JOHN REESE 1 19200 ANSI\r\n", 5},
      {"SFDOORS.DAT", std::string("1\r\nA\0B\r\n", 8), 13},
  };
  for (const auto& [name, content, code] : cases) {
    SCOPED_TRACE(name + " " + std::to_string(code));
    TestDoor t;
    t.dir.Write(name, content);
    PointAt(t, name);
    try {
      ReadDropFile(t.door);
      ADD_FAILURE() << "no error";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code(), code);
    }
    // After a failed read the writer must refuse, or it would replace the BBS's file with a
    // half-filled record.
    EXPECT_FALSE(WriteDropFile(t.door));
    EXPECT_EQ(t.dir.Read(name), content);
  }
}

TEST(ReadDropFileTest, ControlZAtTheEndIsTheEndOfTheFile) {
  TestDoor t;
  // The mark stands alone after the second line end. The name before it has to be read as usual,
  // with its first word as FirstName.
  ReadAs(t, "TRIBBS.SYS", "1\r\nANN LEE\r\n\x1a");
  EXPECT_EQ(t.door.session.FirstName, "ANN");
}

// DOOR32.SYS as today's BBSes write it.
std::string Door32(const std::string& comm, const std::string& handle, const std::string& left,
                   const std::string& end = "\r\n", bool final_end = true) {
  std::vector<std::string> l = {
      comm, handle, "38400", "Synchronet 3.19", "7", "Ann Lee", "annie", "50", left, "1", "3"};
  std::string out;
  // The last line gets its end only when final_end is set; the other lines always get one.
  for (size_t i = 0; i < l.size(); ++i) out += l[i] + (i + 1 < l.size() || final_end ? end : "");
  return out;
}

TEST(ReadDoor32Test, AsTheBbsesWriteIt) {
  struct Case {
    std::string name, content;
    int comm, handle, left;
  };
  const std::vector<Case> cases = {
      {"DOOR32.SYS", Door32("0", "-1", "60"), 0, -1, 60},
      {"DOOR32.SYS", Door32("0", "0", "60"), 0, 0, 60},
      {"DOOR32.SYS", Door32("2", "-1", "60"), 2, -1, 60},
      {"DOOR32.SYS", Door32("2", "5", "60"), 2, 5, 60},
      {"DOOR32.SYS", Door32("2", "5", "3600"), 2, 5, 60},  // seconds
      {"DOOR32.SYS", Door32("2", "5", "1440"), 2, 5, 1440},
      {"DOOR32.SYS", Door32("1", "4", "30", "\n"), 1, 4, 30},
      {"DOOR32.SYS", Door32("2", "6", "30", "\n", false), 2, 6, 30},
      {"door32.sys", Door32("2", "6", "30"), 2, 6, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TestDoor t;
    // The subdirectory matches a BBS that keeps a drop file per node, and the write check below
    // must find the file unchanged there.
    ReadAs(t, "node1/" + c.name, c.content);
    const SessionRecord& s = t.door.session;
    EXPECT_EQ(s.DropFileType, kDoor32Sys);
    EXPECT_EQ(s.CommType, c.comm);
    EXPECT_EQ(s.CommHandle, c.handle);
    EXPECT_EQ(s.TimeLeft, c.left);
    EXPECT_EQ(s.UserName, "Ann Lee");
    // ReadDoor32Sys itself sets no first name, so this covers the step that takes it from
    // UserName.
    EXPECT_EQ(s.FirstName, "Ann");
    EXPECT_EQ(s.UserAlias, "annie");
    EXPECT_EQ(s.SecurityLevel, 50);
    EXPECT_EQ(s.NodeNumber, 3);
    EXPECT_EQ(s.BbsId, "Synchronet 3.19");
    EXPECT_EQ(s.AnsiOn, -1);
    EXPECT_EQ(s.LocalMode, 0);  // comm type 0 is the caller on standard I/O
    // For this format the writer reports false even after a good read, and the content stays byte
    // for byte the same.
    EXPECT_FALSE(WriteDropFile(t.door));
    EXPECT_EQ(t.dir.Read("node1/" + c.name), c.content);
  }
}

TEST(ReadDoor32Test, TheRealFiles) {
  struct Case {
    const char* path;
    int comm, handle, left, node;
    const char* alias;
  };
  const Case cases[] = {
      {"ec2game/door32.sys", 2, 8, 90, 1, "Zzzzrrr"},
      {"esterian_conquest/DOOR32.SYS", 2, 664, 44, 1, "mag"},
      {"ghostnet-app/door32.sys", 0, 0, 58, 1, "g00r00"},
      {"godoors/door32.sys", 2, 8, 821, 1, "aLPHA"},
      {"mg_advent/door32.sys", 0, 0, 90, 1, "aLPHA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TestDoor t;
    std::string name = c.path;
    // Drops the sample's directory but keeps the case of the file name, so both spellings reach
    // the reader.
    name = name.substr(name.rfind('/') + 1);
    ReadAs(t, name, ReadHostFile(RealPath(c.path)));
    const SessionRecord& s = t.door.session;
    EXPECT_EQ(s.CommType, c.comm);
    EXPECT_EQ(s.CommHandle, c.handle);
    EXPECT_EQ(s.TimeLeft, c.left);
    EXPECT_EQ(s.NodeNumber, c.node);
    EXPECT_EQ(s.UserAlias, c.alias);
    // The user's name is checked just for being present, while the alias is compared in full.
    EXPECT_FALSE(s.UserName.empty());
  }
}

}  // namespace
}  // namespace gabline::testing
