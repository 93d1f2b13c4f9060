/*
 * Gives ReadDropFileAtStart drop files that are missing, in another format, too short or without a
 * connect speed, and checks which way the door ends. An unreadable file shows a notice and goes on
 * as a DoorError; the two PCBOARD.SYS cases end in DoorEnded. Where a file exists and could be
 * harmed, its content is compared afterwards to prove that nothing was written back.
 */
#include "door/drop_file_start.h"

#include <gtest/gtest.h>

#include "dropfiles/drop_test_util.h"
#include "dropfiles/pcboard_records.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline::testing {
namespace {

TEST(DropFileStartTest, MissingFileShowsTheErrorAndEndsWith53) {
  TestDoor t;
  PointAt(t, "DOOR.SYS");
  const int64_t before = t.clock.MonotonicMs();
  try {
    ReadDropFileAtStart(t.door);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    // Code and location come from the reader's stop and must pass through unchanged.
    EXPECT_EQ(e.code(), 53);
    EXPECT_EQ(e.location(), 30);
  }
  EXPECT_NE(t.door.local.RowText(19).find("Error reading System File!!"), std::string::npos);
  EXPECT_EQ(t.door.local.At(19, 20).attr, 12);
  EXPECT_GE(t.clock.MonotonicMs() - before, 4000);
  EXPECT_EQ(t.door.session.DropFileType, kNoDropFile);
}

TEST(DropFileStartTest, AFileOfAnotherFormatShowsTheErrorAndEndsWith13) {
  TestDoor t;
  // DOOR32.SYS content under the name DOOR.SYS: the name picks the reader, and the content then
  // makes it stop.
  const std::string door32 = ReadHostFile(RealPath("esterian_conquest/DOOR32.SYS"));
  t.dir.Write("DOOR.SYS", door32);
  PointAt(t, "DOOR.SYS");
  try {
    ReadDropFileAtStart(t.door);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(e.location(), 31);
  }
  EXPECT_NE(t.door.local.RowText(19).find("Error reading System File!!"), std::string::npos);
  EXPECT_EQ(t.door.session.DropFileType, kNoDropFile);
  EXPECT_EQ(t.dir.Read("DOOR.SYS"), door32);
}

TEST(DropFileStartTest, ACallerLostDuringTheNoticeStillEndsInTheReportWithNothingWritten) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  PointAt(t, "DOOR.SYS");
  // The carrier is gone before the notice starts. If the pause took the normal lost-caller exit,
  // DoorEnded would escape the catch below and fail the test.
  t.channel.carrier_lost = true;
  try {
    ReadDropFileAtStart(t.door);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), 53);
  }
  EXPECT_FALSE(t.dir.Exists("DOOR.SYS"));
  EXPECT_EQ(t.dir.Read(kSysopLogName).find("Error writing"), std::string::npos);
}

TEST(DropFileStartTest, ShortPcboardSysEndsWithItsMessageAndNoWriteBack) {
  TestDoor t;
  t.dir.Write("PCBOARD.SYS", "short");
  PointAt(t, "PCBOARD.SYS");
  const int64_t before = t.clock.MonotonicMs();
  EXPECT_THROW(ReadDropFileAtStart(t.door), DoorEnded);
  // This message is written wherever the cursor stands, so the row is taken from the cursor.
  EXPECT_NE(t.door.local.RowText(t.door.local.row()).find("Error reading PCBOARD.SYS"),
            std::string::npos);
  EXPECT_GE(t.clock.MonotonicMs() - before, 4000);
  EXPECT_TRUE(t.door.ends_released);
  EXPECT_EQ(t.door.session.DropFileType, kNoDropFile);
  EXPECT_EQ(t.dir.Read("PCBOARD.SYS"), "short");
}

TEST(DropFileStartTest, PcboardSysWithoutConnectSpeedEndsAtOnceAndSilently) {
  TestDoor t;
  // Blanks at the full record size pass the length check but hold no connect speed.
  t.dir.Write("PCBOARD.SYS", std::string(kPcboardSysSize, ' '));
  PointAt(t, "PCBOARD.SYS");
  const int64_t before = t.clock.MonotonicMs();
  EXPECT_THROW(ReadDropFileAtStart(t.door), DoorEnded);
  // No time passes because no caller could be told, so the farewell hold is skipped.
  EXPECT_EQ(t.clock.MonotonicMs() - before, 0);
  EXPECT_EQ(t.door.local.RowText(1).find_first_not_of(' '), std::string::npos);
  EXPECT_TRUE(t.door.ends_released);
  EXPECT_EQ(t.door.session.DropFileType, kNoDropFile);
}

}  // namespace
}  // namespace gabline::testing
