/*
 * Checks the wire format from both ends. Encoded frames go through MonitorFrameReader or have
 * their header cut off by hand, and the results are compared with literal bytes or the original
 * values. The last test feeds encoded frames to ApplyScreenFrame and looks at the screen model
 * that results.
 */
#include "sys/monitor_protocol.h"

#include <gtest/gtest.h>

#include "sys/monitor_client.h"

namespace gabline {
namespace {

TEST(MonitorFrameReader, FramesSplitAnywhereComeOutWhole) {
  const std::string stream = EncodeKey(std::string{'\0', 68}) +
                             EncodeFrame(MonitorFrameType::kBell) + EncodeCursor(24, 80, false);
  MonitorFrameReader reader;
  std::vector<MonitorFrame> frames;
  MonitorFrame frame;
  // Feeding single bytes puts a break at every possible place, inside headers as well as payloads.
  for (char byte : stream) {
    reader.Feed(std::string_view(&byte, 1));
    while (reader.Next(frame)) frames.push_back(frame);
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].type, 'K');
  EXPECT_EQ(frames[0].payload, std::string({'\0', 68}));
  EXPECT_EQ(frames[1].type, 'B');
  // The same frame object held the key's two bytes before, so this also shows that Next replaces
  // the old payload.
  EXPECT_EQ(frames[1].payload, "");
  // Row 24 is 0x18, column 80 is 0x50, and a hidden cursor is 0.
  EXPECT_EQ(frames[2].payload, std::string("\x18\x50\x00", 3));
  EXPECT_EQ(reader.pending(), 0u);
}

TEST(MonitorFrameReader, UnknownTypeIsSkippedWhole) {
  MonitorFrameReader reader;
  // The explicit size 6 keeps the zero byte from ending the string, and the split literal stops
  // \x03 from taking in the hex digits abc.
  reader.Feed(std::string("Z\x00\x03"
                          "abc",
                          6) +
              EncodeKey("x"));
  MonitorFrame frame;
  ASSERT_TRUE(reader.Next(frame));
  EXPECT_EQ(frame.type, 'Z');
  ASSERT_TRUE(reader.Next(frame));
  EXPECT_EQ(frame.type, 'K');
  EXPECT_EQ(frame.payload, "x");
  EXPECT_FALSE(reader.Next(frame));
}

TEST(MonitorFrame, HeaderIsTypeAndBigEndianLength) {
  const std::string frame = EncodeFrame(MonitorFrameType::kCells, std::string(300, 'a'));
  ASSERT_EQ(frame.size(), 303u);
  // 300 is 0x012C, so the high byte 01 comes before 2C.
  EXPECT_EQ(frame.substr(0, 3), std::string("C\x01\x2c", 3));
}

TEST(MonitorStatus, RoundTripsAndRejectsTruncation) {
  MonitorStatus status{12, -3, "Bob Smith", "Springfield", "Gabline 1.0"};
  status.extended = true;
  status.activity = 3;
  // 70000 is 0x00011170, sent as the halves 1 and 0x1170; losing the upper half would give 4464.
  status.idle_seconds = 70000;  // more than 16 bits
  status.line = 2;
  status.utf8 = true;
  const std::string frame = EncodeStatus(status);
  const std::string payload = frame.substr(3);
  EXPECT_EQ(DecodeStatus(payload), status);
  // Cut inside the texts: no status; cut after them: what an older node
  // sends, without the added facts.
  const size_t texts_end = payload.size() - 7;
  // The loop stops short of the full payload, so even the longest cut lacks one of the seven added
  // bytes and must decode as not extended.
  for (size_t cut = 0; cut < payload.size(); ++cut) {
    const std::optional<MonitorStatus> got = DecodeStatus(payload.substr(0, cut));
    if (cut < texts_end) {
      EXPECT_FALSE(got.has_value()) << cut;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << cut;
    EXPECT_FALSE(got->extended);
    EXPECT_EQ(got->name, "Bob Smith");
    EXPECT_EQ(got->activity, 0);
  }

  MonitorStatus long_name = status;
  long_name.name = std::string(300, 'n');
  EXPECT_EQ(DecodeStatus(EncodeStatus(long_name).substr(3))->name, std::string(255, 'n'));
  MonitorStatus negative = status;
  negative.idle_seconds = -5;  // a clock that went back: no idle time
  EXPECT_EQ(DecodeStatus(EncodeStatus(negative).substr(3))->idle_seconds, 0);
}

TEST(MonitorKey, OnlyTheDoorsKeyStringForms) {
  const struct {
    std::string payload;
    bool valid;
  } cases[] = {
      {"a", true},
      {std::string(1, '\x1b'), true},
      {std::string{'\0', 72}, true},
      {"", false},
      {std::string(1, '\0'), true},  // a NUL byte typed as a key is a key
      {std::string{'\0', '\0'}, false},
      {"ab", false},
      {std::string{'\0', 68, 'x'}, false},
  };
  // The size is printed on failure because the payloads hold control and zero bytes.
  for (const auto& c : cases) EXPECT_EQ(ValidKeyPayload(c.payload), c.valid) << c.payload.size();
}

MonitorFrame Frame(const std::string& bytes) {
  MonitorFrameReader reader;
  reader.Feed(bytes);
  MonitorFrame frame;
  // A gtest ASSERT macro needs a function returning void, so this helper uses EXPECT and returns
  // the empty frame on failure.
  EXPECT_TRUE(reader.Next(frame));
  return frame;
}

TEST(ApplyScreenFrame, CellsStayOnTheirRowAndBadOnesChangeNothing) {
  LocalScreen screen;
  screen.SetWindow(1, 25);
  // Three cells from column 79: the third would be past column 80.
  ASSERT_TRUE(ApplyScreenFrame(Frame(EncodeCells(25, 79, "x\x70y\x70z\x70")), screen));
  EXPECT_EQ(screen.At(25, 79), (Cell{'x', 0x70}));
  EXPECT_EQ(screen.At(25, 80), (Cell{'y', 0x70}));
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 7}));

  const LocalScreen before = screen;
  // The bad frames have row 0, row 26, column 0, a row byte without a column, and a cursor frame
  // with no payload.
  for (const std::string& bad :
       {EncodeCells(0, 1, "q\x07"), EncodeCells(26, 1, "q\x07"), EncodeCells(3, 0, "q\x07"),
        EncodeFrame(MonitorFrameType::kCells, "\x01"),
        EncodeFrame(MonitorFrameType::kCursor, "")}) {
    ApplyScreenFrame(Frame(bad), screen);
  }
  // RowText is compared for all 25 rows, so a stray q anywhere on the screen would show.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen.RowText(r), before.RowText(r)) << r;

  ApplyScreenFrame(Frame(EncodeCursor(24, 10, false)), screen);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.col(), 10);
  EXPECT_FALSE(screen.cursor_visible());
  ApplyScreenFrame(Frame(EncodeFrame(MonitorFrameType::kBell)), screen);
  EXPECT_EQ(screen.bell_count(), 1u);
  // A shell request is a valid frame from the node but not a screen frame, so the result must be
  // false.
  EXPECT_FALSE(ApplyScreenFrame(Frame(EncodeFrame(MonitorFrameType::kShellRequest)), screen));
}

}  // namespace
}  // namespace gabline
