#include "chat/telegram.h"

#include <cerrno>

#include "chat/chat_io.h"
#include "door/terminal_io.h"
#include "nodes/line_text.h"
#include "nodes/word_mask.h"
#include "session/file_failure.h"
#include "sys/door_error.h"
#include "sys/file_services.h"
#include "terminal/text.h"

namespace gabline {
namespace {

constexpr int16_t kNodeEntryLength = 3;
constexpr int kRuleWidth = 77;
constexpr char kHeart = 3;
constexpr int kHeartRow = 80;
// A telegram whose name is still taken waits for the next second; after
// this many seconds the name is given up.
constexpr int kNameTries = 60;
constexpr int64_t kSecondPollMs = 50;

// Line 1 of the pointer file: Lovelink's directory, relative to the door
// directory unless absolute.
std::string LovelinkDirectory(ChatSession& chat) {
  FileSystem& fs = *chat.door.io.fs;
  const std::string info = FindInDir(fs, chat.door.door_dir, kLovelinkInfo);
  std::string line;
  std::string data;
  if (int err = fs.ReadFile(info, data); err != 0) {
    FileFailure(chat.door, err, kLocLovelinkInfo, "read", info);
  }
  std::vector<std::string> lines = SplitLines(data);
  if (lines.empty()) throw DoorError(kErrInputPastEnd, kLocLovelinkInfo, "LOVELINK.INF is empty");
  std::string dir = RTrim(lines.front());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!dir.empty() && dir.front() != '/') dir = chat.door.door_dir + "/" + dir;
  return ResolvePath(fs, dir);
}

// Waits until the clock shows another second. A hang-up ends the wait (and
// the door) within one slice: up to a minute of taken names must not keep
// a caller who is gone.
void WaitForNextSecond(ChatSession& chat) {
  Clock& clock = *chat.door.io.clock;
  const LocalTime start = clock.Now();
  while (true) {
    if (CarrierGone(chat.door)) CarrierLost(chat.door);
    clock.SleepMs(kSecondPollMs);
    LocalTime now = clock.Now();
    if (now.second != start.second || now.minute != start.minute || now.day != start.day) return;
  }
}

// Publishes the telegram complete under its name; a telegram of that name
// still waiting in Lovelink's directory is never replaced: the next second
// gives the next name.
void PublishTelegram(ChatSession& chat, const std::string& dir, int node, const std::string& data) {
  FileSystem& fs = *chat.door.io.fs;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    if (attempt > 0) WaitForNextSecond(chat);
    const std::string path = dir + "/" + TelegramName(chat.door.io.clock->Now(), node);
    // The temporary name begins with "~", never with "T", so Lovelink does
    // not take a telegram before it is whole.
    int err = fs.PublishNew(path, data, 0, "TMP");
    if (err == 0) return;
    if (err != EEXIST) FileFailure(chat.door, err, kLocTelegramWrite, "write", path);
  }
  throw DoorError(kErrFileExists, kLocTelegramWrite, "no free telegram name");
}

}  // namespace

bool LovelinkInstalled(ChatSession& chat) {
  return chat.door.files.FileMissing(chat.Path(kLovelinkInfo)) == 0;
}

std::string TelegramName(const LocalTime& now, int node) {
  return "T" + TwoDigits(now.month) + TwoDigits(now.minute) + TwoDigits(now.second) + NumText(node);
}

std::vector<std::string> TelegramLines(const std::string& alias, const TelegramSlots& slots) {
  const std::string heart = "^" + std::string(1, kHeart) + "^";
  std::vector<std::string> lines{
      "^" + std::string(kHeartRow, kHeart) + "^",
      heart + " Telegram from }" + alias + "} in Gabline " + " " + heart,
      "",
  };
  lines.insert(lines.end(), slots.begin(), slots.end());
  return lines;
}

TelegramSlots FillSlots(const std::vector<std::string>& entries) {
  TelegramSlots slots;
  for (size_t i = 0; i < entries.size(); ++i) slots[i % kTelegramSlots] = entries[i];
  return slots;
}

void SendTelegram(ChatSession& chat) {
  ChatRule(chat, '-', kRuleWidth, 8);
  ChatPrint(chat, "Enter Node NUMBER in Lovelink You Wish to Send a Telegram Too: ", 15, false);
  ChatInput(chat, kNodeEntryLength);
  const std::string entry = chat.door.input.KeyString;
  const std::string dir = LovelinkDirectory(chat);
  // The entry becomes part of a file name: only a plain node number is used.
  if (!NamesANode(entry) || chat.door.files.FileMissing(dir + "/" + entry + ".NOD") != 0) {
    ChatPrint(chat, "Sorry.  No One Currently On That Node in Lovelink.", 12);
    ChatRule(chat, '-', kRuleWidth, 8);
    return;
  }
  const int node = std::stoi(entry);
  ChatPrint(chat, " Begin your Telegram now.  LINE WRAP is NOT Active.  Maximum Length per line",
            14);
  ChatPrint(chat, " is 76 Characters.  Maximum Lines is 5.  Enter on a BLANK Line to End.", 14);
  ChatPrint(chat, " [" + std::string(kTelegramWidth, '-') + "]", 1);
  TelegramSlots slots;
  for (int slot = 0;; slot = (slot + 1) % kTelegramSlots) {
    ChatPrint(chat, std::to_string(slot + 1) + ":", 5, false);
    ChatInput(chat, kTelegramWidth);
    if (chat.door.input.KeyString.empty()) break;
    slots[slot] = MaskWords(chat.door.input.KeyString, chat.door.sysop.MaskedWords);
  }
  PublishTelegram(chat, dir, node, JoinCrLf(TelegramLines(chat.Alias, slots)));
  ChatPrint(chat, "Telegram Sent to node " + NumText(node), 15);
  PressEnter(chat.door);
}

}  // namespace gabline
