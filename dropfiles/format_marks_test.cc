/*
 * Checks the two format tests on made-up texts, then runs the reader over drop files kept as
 * fixtures. The first test calls the checks directly and compares their exact wording; the second
 * reads real files under their own names and expects no refusal; the third writes a real file
 * under the other format's name and follows the refusal through the exception, the session record,
 * the write-back and the sysop log.
 */
#include "dropfiles/format_marks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dropfiles/drop_formats.h"
#include "dropfiles/drop_test_util.h"
#include "dropfiles/putsys.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline::testing {
namespace {

// A text that does not split counts as a failure here, but the helper still returns what it has,
// since EXPECT_EQ does not stop the test.
TextLines Lines(const std::string& data) {
  TextLines text;
  int line = 0;
  EXPECT_EQ(SplitDropText(data, text, line), TextProblem::kNone);
  return text;
}

std::string Numbered(int count, const std::string& first) {
  std::string out = first + "\r\n";
  for (int i = 2; i <= count; ++i) out += std::to_string(i) + "\r\n";
  return out;
}

// What tells a DOOR.SYS from a DOOR32.SYS, and what is left lenient: a
// short file, an empty one, a long file whatever its first line says.
TEST(FormatMarksTest, WhatDoesNotFitEachFormat) {
  struct Case {
    std::string text;
    std::string not_door_sys;
    std::string not_door32_sys;
  };
  const Case cases[] = {
      {"", "", ""},
      {"COM1:\r\n2400\r\n", "",
       "has \"COM1:\" on line 1, not a comm type 0, 1 or 2: is it a DOOR.SYS?"},
      {"COM0:\n", "", "has \"COM0:\" on line 1, not a comm type 0, 1 or 2: is it a DOOR.SYS?"},
      {" com4 \n", "", "has \"com4\" on line 1, not a comm type 0, 1 or 2: is it a DOOR.SYS?"},
      {"LOCAL\n", "", "has \"LOCAL\" on line 1, not a comm type 0, 1 or 2: is it a DOOR.SYS?"},
      {Numbered(11, "2"), "has 11 lines and line 1 is \"2\": is it a DOOR32.SYS?", ""},
      {Numbered(11, " 0 "), "has 11 lines and line 1 is \"0\": is it a DOOR32.SYS?", ""},
      {Numbered(19, "1"), "has 19 lines and line 1 is \"1\": is it a DOOR32.SYS?", ""},
      {Numbered(20, "1"), "", ""},
      {Numbered(52, "garbage"), "", "has \"garbage\" on line 1, not a comm type 0, 1 or 2"},
      {"hello\r\n",
       "has 1 line and line 1 is \"hello\": a DOOR.SYS starts with a COM port (COM1:, COM0:) or "
       "has at least 20 lines",
       "has \"hello\" on line 1, not a comm type 0, 1 or 2"},
      {"\r\n\r\n",
       "has 2 lines and line 1 is \"\": a DOOR.SYS starts with a COM port (COM1:, "
       "COM0:) or has at least 20 lines",
       "has \"\" on line 1, not a comm type 0, 1 or 2"},
      {"COM:\n3\n",
       "has 2 lines and line 1 is \"COM:\": a DOOR.SYS starts with a COM port (COM1:, "
       "COM0:) or has at least 20 lines",
       "has \"COM:\" on line 1, not a comm type 0, 1 or 2"},
      {std::string(60, 'x') + "\n",
       "has 1 line and line 1 is \"" + std::string(40, 'x') +
           "...\": a DOOR.SYS starts with a COM port (COM1:, COM0:) or has at least 20 lines",
       "has \"" + std::string(40, 'x') + "...\" on line 1, not a comm type 0, 1 or 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextLines text = Lines(c.text);
    EXPECT_EQ(NotADoorSys(text), c.not_door_sys);
    EXPECT_EQ(NotADoor32Sys(text), c.not_door32_sys);
  }
}

// Every drop file real BBS software wrote, read as its name says, reads:
// the marks refuse none of them.
TEST(FormatMarksTest, NoRealDropFileIsRefused) {
  int read = 0;
  for (const auto& board : std::filesystem::directory_iterator(RealPath(""))) {
    if (!board.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(board.path())) {
      const std::string name = file.path().filename().string();
      // A file whose name no format claims is skipped: ReadDropFile would return without reading
      // it.
      if (DropFormatNamed(Upper(name)) == nullptr) continue;
      SCOPED_TRACE(file.path().string());
      TestDoor t;
      EXPECT_NO_THROW(ReadAs(t, name, ReadHostFile(file.path().string())));
      // ReadDropFile returns quietly for a name it does not know, so the absence of an exception
      // alone would not prove that a reader ran.
      EXPECT_NE(t.door.session.DropFileType, kNoDropFile);
      ++read;
    }
  }
  // Without a lower bound the test would also pass when the loops find nothing to read.
  EXPECT_GE(read, 14);
}

// A real file of one format configured as the other is refused as a file
// that cannot be read (the start-up's "Error reading System File!!"),
// named in the sysop log, and left as the BBS wrote it.
TEST(FormatMarksTest, ARealFileOfTheOtherFormatIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* real;
    const char* configured_as;
    const char* logged;
  };
  // BBSDOOR.SYS is read as a DOOR.SYS under another name, so its message must also carry "(read as
  // DOOR.SYS)".
  const Case cases[] = {
      {"esterian_conquest/DOOR32.SYS", "DOOR.SYS",
       "DOOR.SYS in {dir}/node1 has 11 lines and line 1 is \"2\": is it a DOOR32.SYS?"},
      {"mg_advent/door32.sys", "door.sys",
       "door.sys in {dir}/node1 has 11 lines and line 1 is \"0\": is it a DOOR32.SYS?"},
      {"ec2game/door32.sys", "BBSDOOR.SYS",
       "BBSDOOR.SYS in {dir}/node1 (read as DOOR.SYS) has 11 lines and line 1 is \"2\": is it a "
       "DOOR32.SYS?"},
      {"demoscene/DOOR.SYS", "DOOR32.SYS",
       "DOOR32.SYS in {dir}/node1 has \"COM1:\" on line 1, not a comm type 0, 1 or 2: is it a "
       "DOOR.SYS?"},
      {"roo/DOOR.SYS", "DOOR32.SYS",
       "DOOR32.SYS in {dir}/node1 has \"COM4\" on line 1, not a comm type 0, 1 or 2: is it a "
       "DOOR.SYS?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.real);
    TestDoor t;
    const std::string original = ReadHostFile(RealPath(c.real));
    const std::string relative = std::string("node1/") + c.configured_as;
    t.dir.Write(relative, original);
    PointAt(t, relative);
    try {
      ReadDropFile(t.door);
      ADD_FAILURE() << "not refused";
    } catch (const DropFileStop& e) {
      EXPECT_EQ(e.notice, DropFileStop::kSystemFileUnreadable);
      EXPECT_EQ(e.code, kErrTypeMismatch);
    }
    EXPECT_EQ(t.door.session.DropFileType, kNoDropFile);
    // The write-back is tried on purpose: it must report false, and the file must still hold the
    // bytes it had.
    EXPECT_FALSE(WriteDropFile(t.door));
    EXPECT_EQ(t.dir.Read(relative), original);
    std::string logged = c.logged;
    // Each expected line holds the five characters "{dir}"; without them find would give npos and
    // replace would throw.
    logged.replace(logged.find("{dir}"), 5, t.dir.path());
    EXPECT_NE(t.dir.Read(kSysopLogName).find(logged), std::string::npos)
        << t.dir.Read(kSysopLogName);
  }
}

}  // namespace
}  // namespace gabline::testing
