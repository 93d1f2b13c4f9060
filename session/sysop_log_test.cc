#include "session/sysop_log.h"

#include <gtest/gtest.h>

#include "session/sysop_log_limit.h"
#include "sys/log_rotation.h"
#include "tests/support/fake_file_locks.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

TEST(SysopLogTest, DateTimeNodeAndNoControlCharacters) {
  TestDoor t;
  t.door.session.NodeNumber = 5;
  SysopLog(t.door, "bad \x1b[2J name");
  // The ESC byte turns into a single "?", while the printable "[2J" after it stays.
  EXPECT_EQ(t.dir.Read(kSysopLogName), "03-03-2026 14:30:05 Node 5: bad ?[2J name\n");
}

TEST(SysopLogTest, ALogThatCannotBeWrittenGoesToTheSystemLog) {
  TestDoor t;
  t.door.session.NodeNumber = 4;
  t.door.door_dir = t.dir.path() + "/missing";
  SysopLog(t.door, "cannot lock NODE4.LCK in somewhere: Permission denied");
  ASSERT_EQ(t.system_log.lines.size(), 1u);
  EXPECT_EQ(t.system_log.lines[0],
            t.door.door_dir +
                "/GABLINE.LOG cannot be written (No such file or directory): "
                "03-03-2026 14:30:05 Node 4: cannot lock NODE4.LCK in somewhere: "
                "Permission denied");
  // A log that can be written sends nothing there.
  t.door.door_dir = t.dir.path();
  // The count below stays at 1 because the door directory exists again.
  SysopLog(t.door, "fine");
  EXPECT_EQ(t.system_log.lines.size(), 1u);
}

// The sysop reads the log on a UTF-8 terminal, often with tail -f: the
// door's CP437 text arrives as the letters it stands for, and nothing in a
// line can be a command to that terminal.
TEST(SysopLogTest, TheDoorsTextIsWrittenInUtf8WithoutControlCharacters) {
  struct Case {
    std::string message;
    std::string logged;
  } cases[] = {
      {"Ren\x82 from M\x81nchen", "Ren\u00e9 from M\u00fcnchen"},  // CP437 letters
      {"\xc9\xcd\xbb box", "\u2554\u2550\u2557 box"},              // box characters
      {"\x1b]0;owned\x07 title", "?]0;owned? title"},              // OSC retitle
      {"\x1b[2J\x1b[?1049h", "?[2J?[?1049h"},                      // clear, alternate screen
      {std::string("a\rb\x7f\0c", 6), "a?b??c"},                   // CR, DEL, NUL
      {"\x9b"
       "31m csi",
       "\u00a231m csi"},  // the 8-bit CSI code is a cent sign in CP437
      {"\xc2\x9b"
       "2J",
       "\u252c\u00a22J"},  // nor can UTF-8's C1 encoding get through
  };
  for (const Case& c : cases) EXPECT_EQ(SysopLogText(c.message), c.logged) << c.message;
}

// Every byte the door's text may hold comes out as UTF-8 with no C0, DEL
// or C1 code point.
TEST(SysopLogTest, NoByteBecomesAControlCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  const std::string text = SysopLogText(all);
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t cp = lead;
    size_t len = 1;
    if (lead >= 0xF0) {
      cp = lead & 0x07, len = 4;
    } else if (lead >= 0xE0) {
      cp = lead & 0x0F, len = 3;
    } else if (lead >= 0xC0) {
      cp = lead & 0x1F, len = 2;
    }
    ASSERT_TRUE(lead < 0x80 || lead >= 0xC0) << "a stray continuation byte at " << i;
    ASSERT_LE(i + len, text.size());
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cont = static_cast<unsigned char>(text[i + k]);
      ASSERT_EQ(cont & 0xC0, 0x80) << i;
      cp = (cp << 6) | (cont & 0x3F);
    }
    EXPECT_FALSE(cp < 32 || cp == 127 || (cp >= 0x80 && cp <= 0x9F))
        << "U+" << std::hex << uint32_t(cp);
    i += len;
  }
}

// Any account of the door's group can take LOGROT.LCK and keep it. Each
// line then costs the node the rotation's bounded wait on its own clock,
// under a tenth of a second, and is still written; the rotation is told
// once and made at the first line after the holder lets go.
TEST(SysopLogTest, AHeldRotationLockCostsEachLineTheBoundAndLosesNoLine) {
  TestDoor t;
  t.door.session.NodeNumber = 5;
  FakeFileLocks locks(t.clock);
  locks.HeldByAnotherUntil(FakeFileLocks::kForever);
  t.door.io.locks = &locks;
  t.door.sysop.LogMaxKB = 1;
  t.dir.Write(kSysopLogName, std::string(2000, 'x') + "\n");
  for (int i = 0; i < 5; ++i) {
    const int64_t before = t.clock.MonotonicMs();
    SysopLog(t.door, "line " + std::to_string(i));
    EXPECT_LE(t.clock.MonotonicMs() - before, kRotationLockWaitMs) << i;
    EXPECT_LT(t.clock.MonotonicMs() - before, 100) << i;
  }
  const std::string log = t.dir.Read(kSysopLogName);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(log.find("Node 5: line " + std::to_string(i) + "\n"), std::string::npos) << i;
  const std::string report = "The sysop log cannot be rotated: " + t.dir.path() + "/" +
                             kLogRotationLockName + " was held by another process for 50 ms";
  ASSERT_NE(log.find(report), std::string::npos) << log;
  EXPECT_EQ(log.find(report), log.rfind(report));
  EXPECT_FALSE(t.dir.Exists(kSysopLogOldName));

  locks.HeldByAnotherUntil(0);
  SysopLog(t.door, "after");
  EXPECT_NE(t.dir.Read(kSysopLogOldName).find("Node 5: after\n"), std::string::npos);
  EXPECT_FALSE(locks.held());
}

}  // namespace
}  // namespace gabline
