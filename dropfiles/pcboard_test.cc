// The PCBoard files read and written back: PCBOARD.SYS, USERS.SYS in both
// forms, PCBOARD.DAT and the caller's user-file record.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dropfiles/drop_test_util.h"
#include "dropfiles/pcboard_records.h"
#include "dropfiles/putsys.h"
#include "sys/door_error.h"

namespace gabline::testing {
namespace {

// Overwrites as many bytes as the text has, so the record keeps its size as long as the text ends
// inside it.
void Put(std::string& rec, size_t offset, const std::string& text) {
  rec.replace(offset, text.size(), text);
}

// Every byte a different value, so that a byte written by mistake shows.
std::string Noise(size_t size, int seed) {
  std::string out(size, '\0');
  // The values run from 1 to 251, so the noise holds no NUL, which the readers would turn into a
  // blank.
  for (size_t i = 0; i < size; ++i) out[i] = char((i * 31 + seed) % 251 + 1);
  return out;
}

// A 128-byte sample whose unset bytes stay noise. Minutes used at offset 54 is one of them: the
// reader does not take it, so a test that compares the file after a write-back sets MinutesUsed
// itself.
std::string PcboardSys() {
  std::string rec = Noise(128, 3);
  Put(rec, 0, "-1 0-1 0 ");
  Put(rec, 9, "-1Y ");
  Put(rec, 13, "38400");
  Put(rec, 18, "Local");
  PutInt16(rec, 23, 2);  // user record 2
  Put(rec, 25, "ANN            ");
  Put(rec, 40, "SECRET      ");
  PutInt16(rec, 52, 600);
  Put(rec, 56, "10:00");
  PutInt16(rec, 61, 90);
  PutInt16(rec, 63, 500);
  Put(rec, 65, "3");
  Put(rec, 80, "AB  ");
  Put(rec, 84, "ANN LEE                  ");
  PutInt16(rec, 109, 77);
  rec[111] = ' ';  // node 32
  rec[125] = '2';
  return rec;
}

// Three records, of which only the middle one, bytes 400 to 799, holds a caller. A write at a
// wrong record offset would change the noise on either side.
std::string UserFile() {
  std::string file = Noise(400 * 3, 7);
  std::string rec = file.substr(400, 400);
  // The explicit length keeps the NULs; without it the string would end after the city's 11
  // letters and the padding would stay noise.
  Put(rec, 25, std::string("SPRINGFIELD\0\0\0\0\0\0\0\0\0\0\0\0\0", 24));
  Put(rec, 61, "555-0100     ");
  Put(rec, 74, "555-0101     ");
  Put(rec, 87, "260215");
  // One Put fills two fields: expert mode "N" at 98 and protocol "Z" at 99.
  Put(rec, 98, "NZ");
  Put(rec, 101, "260214");
  rec[107] = char(110);
  PutInt16(rec, 108, 51);
  rec[110] = char(23);
  PutInt16(rec, 111, 4);
  PutInt16(rec, 113, 9);
  Put(rec, 123, "A comment of thirty characters");
  Put(rec, 185, "010315");
  file.replace(400, 400, rec);
  return file;
}

std::string PcboardDat(const std::string& users_line, const std::string& line78) {
  std::string out;
  for (int i = 1; i <= 120; ++i)
    out += (i == 29 ? users_line : i == 78 ? line78 : "x" + std::to_string(i)) + "\r\n";
  return out;
}

// Version and length are separate arguments, so a test can pair a version that asks for the long
// form with a short file.
std::string UsersSys(int version, bool long_form, bool alias_flag_zero) {
  std::string rec = Noise(long_form ? 285 : 258, 11);
  PutInt16(rec, 0, version);
  Put(rec, 40, std::string("ANN LEE\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 26));
  Put(rec, 66, "SHELBYVILLE              ");
  Put(rec, 91, std::string("PW\0\0\0\0\0\0\0\0\0\0\0", 13));
  Put(rec, 104, "555-0200      ");
  Put(rec, 118, "555-0201      ");
  rec[140] = 1;
  Put(rec, 141, "Z");
  PutInt16(rec, 145, 120);
  PutInt16(rec, 147, 52);
  rec[149] = 24;
  PutInt16(rec, 220, 30);
  if (long_form) {
    rec[258] = alias_flag_zero ? '0' : '1';
    Put(rec, 259, std::string("ANNIE\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 26));
  }
  return rec;
}

// A directory with all three files that a PCBoard read needs. PCBOARD.DAT names the user file by a
// DOS path while the file here is a lower-case "users", so each read also exercises the search by
// last part.
struct PcbDir {
  TestDoor t;
  explicit PcbDir(const std::string& line78 = "0") {
    // A PCBDAT set in the environment would take the reader to another PCBOARD.DAT.
    unsetenv("PCBDAT");
    t.dir.Write("pcb/PCBOARD.SYS", PcboardSys());
    t.dir.Write("pcb/PCBOARD.DAT", PcboardDat("C:\\PCB\\MAIN\\USERS", line78));
    t.dir.Write("pcb/users", UserFile());
  }
};

TEST(PcboardSysTest, ReadsTheRecordAndTheUserFileByItsDosName) {
  PcbDir d("-1");
  PointAt(d.t, "pcb/pcboard.sys");
  ReadDropFile(d.t.door);
  const SessionRecord& s = d.t.door.session;
  EXPECT_EQ(s.DropFileType, kPcboardSys);
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.ComPort, 2);
  // The node is the byte's value and not a digit: the blank at offset 111 is 32.
  EXPECT_EQ(s.NodeNumber, 32);
  EXPECT_EQ(s.LocalScreenOn, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.SysopFlag, "X");  // blank, and PCBOARD.DAT line 78 is -1
  EXPECT_EQ(s.UserName, "ANN LEE");
  EXPECT_EQ(s.UserPassword, "SECRET");
  EXPECT_EQ(s.TimeLeft, 77);
  EXPECT_EQ(s.DownloadBytesLimit, 500 * 1024);
  EXPECT_EQ(s.UserCity, "SPRINGFIELD");  // NUL padding counts as blanks
  EXPECT_EQ(s.LastCallDate, "02-15-26");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 51);
  EXPECT_EQ(s.ExpirationDate, "010315");
}

TEST(PcboardSysTest, WriteBackChangesOnlyTheNamedFields) {
  PcbDir d;
  PointAt(d.t, "pcb/PCBOARD.SYS");
  ReadDropFile(d.t.door);
  SessionRecord& s = d.t.door.session;
  // The time written back is TimeLeftNow. TimeLeft stays at the 77 minutes read, so a writer using
  // the wrong field would show.
  s.TimeLeftNow = 61;
  s.MinutesUsed = 16;
  s.TimesOn = 52;
  s.LastCallDate = "03-03-26";
  ASSERT_TRUE(WriteDropFile(d.t.door));
  std::string pcb = d.t.dir.Read("pcb/PCBOARD.SYS");
  // The expected file is the sample with the named fields patched, so a change to any other byte
  // fails the comparison. The download limit also makes its round trip here: 500 is read as 512000
  // bytes and written as 500.
  std::string want = PcboardSys();
  PutInt16(want, 54, 16);
  PutInt16(want, 109, 61);  // TimeLeftNow, not the minutes read
  want[8] = ' ';            // the sysop flag, blank
  Put(want, 80, "AB  ");
  EXPECT_EQ(pcb, want);
  EXPECT_EQ(GetInt16(pcb, 109), 61);
  std::string users = d.t.dir.Read("pcb/users");
  std::string want_users = UserFile();
  // Record 2 begins at byte 400, so its fields lie at 400 plus their offset.
  PutInt16(want_users, 400 + 108, 52);
  Put(want_users, 400 + 87, "260303");
  EXPECT_EQ(users, want_users);  // the city's NUL padding stays too
}

TEST(PcboardSysTest, UserRecordPastTheEndIsAnErrorWithNothingWritten) {
  PcbDir d;
  std::string pcb = PcboardSys();
  // Record 9 would begin at byte 3200, but the user file has 1200 bytes.
  PutInt16(pcb, 23, 9);
  d.t.dir.Write("pcb/PCBOARD.SYS", pcb);
  PointAt(d.t, "pcb/PCBOARD.SYS");
  try {
    ReadDropFile(d.t.door);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), 63);
  }
  EXPECT_FALSE(WriteDropFile(d.t.door));
  EXPECT_EQ(d.t.dir.Read("pcb/PCBOARD.SYS"), pcb);
}

TEST(PcboardSysTest, SecurityLevelTooLargeForItsByteWritesNothing) {
  PcbDir d;
  PointAt(d.t, "pcb/PCBOARD.SYS");
  ReadDropFile(d.t.door);
  d.t.door.session.SecurityLevel = 300;
  // This change would reach PCBOARD.SYS if anything were written, so the untouched file shows that
  // the level was checked before the first write.
  d.t.door.session.TimeLeftNow = 1;
  try {
    WriteDropFile(d.t.door);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), 6);
  }
  EXPECT_EQ(d.t.dir.Read("pcb/PCBOARD.SYS"), PcboardSys());
  EXPECT_EQ(d.t.dir.Read("pcb/users"), UserFile());
}

TEST(UsersSysTest, LongFormWithNulPaddedNamesAndAlias) {
  PcbDir d;
  d.t.dir.Write("pcb/USERS.SYS", UsersSys(1500, true, false));
  PointAt(d.t, "pcb/USERS.SYS");
  ReadDropFile(d.t.door);
  const SessionRecord& s = d.t.door.session;
  EXPECT_EQ(s.DropFileType, kUsersSys);
  EXPECT_EQ(s.UserName, "ANN LEE");
  EXPECT_EQ(s.UserPassword, "PW");
  EXPECT_EQ(s.UserAlias, "ANNIE");
  // 120 comes from USERS.SYS. The user file says 110, so this also shows which of the two files
  // wins.
  EXPECT_EQ(s.SecurityLevel, 120);
  EXPECT_EQ(s.ExpertMode, "Y");
  EXPECT_EQ(s.UserCity, "SHELBYVILLE");
  EXPECT_EQ(s.SysopFlag, "");
}

TEST(UsersSysTest, AliasFlagZeroAndShortFileWithALongVersion) {
  {
    PcbDir d;
    // The alias bytes still hold "ANNIE"; only the "0" at offset 258 makes the reader pass over
    // them.
    d.t.dir.Write("pcb/USERS.SYS", UsersSys(1500, true, true));
    PointAt(d.t, "pcb/USERS.SYS");
    ReadDropFile(d.t.door);
    EXPECT_EQ(d.t.door.session.UserAlias, "");
  }
  {
    PcbDir d;
    // Version 1600 asks for 285 bytes but the file has 258, so the short form must be read and
    // written back at the same length.
    d.t.dir.Write("pcb/USERS.SYS", UsersSys(1600, false, false));
    PointAt(d.t, "pcb/USERS.SYS");
    ReadDropFile(d.t.door);
    EXPECT_EQ(d.t.door.session.UsersSysRecord.size(), 258u);
    ASSERT_TRUE(WriteDropFile(d.t.door));
    EXPECT_EQ(d.t.dir.Read("pcb/USERS.SYS").size(), 258u);
  }
}

TEST(UsersSysTest, WriteBackLeavesEveryUnnamedByteAsRead) {
  PcbDir d;
  const std::string before = UsersSys(1500, true, true);
  d.t.dir.Write("pcb/USERS.SYS", before);
  PointAt(d.t, "pcb/USERS.SYS");
  ReadDropFile(d.t.door);
  d.t.door.session.TimeAdjust = 5;
  d.t.door.session.TimeLeftNow = 40;
  ASSERT_TRUE(WriteDropFile(d.t.door));
  const std::string after = d.t.dir.Read("pcb/USERS.SYS");
  ASSERT_EQ(after.size(), before.size());
  std::string want = before;
  want[39] = 1;
  Put(want, 134, "14:30 ");
  // 30 minutes elapsed as read plus the TimeAdjust of 5.
  PutInt16(want, 220, 35);
  // The expiration date comes from the user file's record, as the USERS.SYS reader takes no date
  // from offset 222.
  PutInt16(want, 222, DayNumber("010315"));
  // Fields written with the values read come back as the same bytes.
  EXPECT_EQ(after, want);
  // Offset 132 lies between the home phone, which ends at 131, and the time at 134, so no field
  // covers it.
  EXPECT_EQ(after[132], before[132]);
  // The PCBOARD.SYS beside it holds the minutes left, its offset 80 as read.
  EXPECT_EQ(GetInt16(d.t.dir.Read("pcb/PCBOARD.SYS"), 109), 40);
}

TEST(UsersSysTest, ShortPcboardSysEndsWithItsMessage) {
  PcbDir d;
  // Five bytes are less than one record. PCBOARD.SYS is read before USERS.SYS, so the valid
  // USERS.SYS does not help.
  d.t.dir.Write("pcb/PCBOARD.SYS", "short");
  d.t.dir.Write("pcb/USERS.SYS", UsersSys(1000, false, false));
  PointAt(d.t, "pcb/USERS.SYS");
  try {
    ReadDropFile(d.t.door);
    FAIL() << "no stop";
  } catch (const DropFileStop& e) {
    EXPECT_EQ(e.notice, DropFileStop::kShortPcboardSys);
  }
  EXPECT_EQ(d.t.door.session.DropFileType, kNoDropFile);
}

TEST(PcboardRecordsTest, DayNumber) {
  EXPECT_EQ(DayNumber("010315"), 439);
  EXPECT_EQ(DayNumber("000101"), 1);
  // 99 * 36525 / 100 is 36159 after the fraction is dropped, which makes 36524 in all.
  EXPECT_EQ(DayNumber("991231"), 99 * 36525 / 100 + 31 + 334);
  EXPECT_EQ(DayNumber(""), 0);
}

TEST(PcboardRecordsTest, EmptyConnectSpeedEndsSilently) {
  PcbDir d;
  std::string pcb = PcboardSys();
  // Five blanks trim to an empty speed, which stops the reader before it takes the other fields.
  Put(pcb, 18, "     ");
  d.t.dir.Write("pcb/PCBOARD.SYS", pcb);
  PointAt(d.t, "pcb/PCBOARD.SYS");
  try {
    ReadDropFile(d.t.door);
    FAIL() << "no stop";
  } catch (const DropFileStop& e) {
    EXPECT_EQ(e.notice, DropFileStop::kEndQuietly);
  }
  EXPECT_FALSE(WriteDropFile(d.t.door));
}

}  // namespace
}  // namespace gabline::testing
