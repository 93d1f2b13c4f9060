/*
 * Wraps the door's printing and line editing with the chat's fixed choices: markup on, one entry
 * timeout, one echo colour. With ANSI, TitleBar draws its blocks first and then writes over them
 * by screen position, so it expects the cursor on the top row of a cleared screen.
 */
#include "chat/chat_io.h"

#include "display/display.h"
#include "door/line_edit.h"

namespace gabline {
namespace {

constexpr int32_t kEntryTimeoutSeconds = 180;
constexpr int16_t kEchoFore = 15;

// The three rows of the title bar: block character and colour.
struct BarRow {
  unsigned char block;
  int16_t colour;
};
// The title lands on the grey middle row, so that row's place here and kTitleRow must agree.
constexpr BarRow kBarRows[] = {{220, 8}, {219, 7}, {223, 8}};
constexpr int kBarWidth = 80;
constexpr int16_t kTitleRow = 2;

}  // namespace

void ChatPrint(ChatSession& chat, const std::string& text, int16_t colour, bool new_line) {
  ColorPrint(chat.door, text, {.fore = colour, .newLine = new_line ? 1 : 0, .markup = 1});
}

void ChatInput(ChatSession& chat, int16_t max_len) {
  LineEdit(chat.door, {.maxLen = max_len,
                       .timeout = kEntryTimeoutSeconds,
                       .echoFore = kEchoFore,
                       .autoReturn = 1,
                       .promptFore = 0,
                       .echo = 1});
}

void TitleBar(ChatSession& chat, const std::string& title) {
  if (chat.door.session.AnsiOn != 0) {
    for (const BarRow& row : kBarRows) {
      ChatPrint(chat, std::string(kBarWidth, char(row.block)), row.colour);
    }
  }
  ColorPrint(chat.door, title,
             {.fore = 4, .back = 7, .row = kTitleRow, .col = 1, .center = 1, .markup = 1});
  // The title leaves the cursor within the bar; these line ends take it below.
  NewLines(chat.door, 3);
}

void ChatRule(ChatSession& chat, char c, int count, int16_t colour) {
  ChatPrint(chat, std::string(count, c), colour);
}

}  // namespace gabline
