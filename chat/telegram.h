// Telegrams to a caller in the sibling matchmaking door Lovelink (command
// "T"): the door's pointer file "LOVELINK.INF" names Lovelink's directory;
// the telegram is a file there, published whole once its lines are typed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "chat/chat_state.h"
#include "sys/clock.h"

namespace gabline {

inline constexpr const char* kLovelinkInfo = "LOVELINK.INF";
inline constexpr int kTelegramSlots = 5;
inline constexpr int kTelegramWidth = 76;

using TelegramSlots = std::array<std::string, kTelegramSlots>;

// True when the door directory holds "LOVELINK.INF" (any case): only then
// does the prompt take "T".
bool LovelinkInstalled(ChatSession& chat);

// The telegram file's name: "T" + month + minutes + seconds (two digits
// each) + the node number with its leading blank ("T033005 5"); no
// extension.
std::string TelegramName(const LocalTime& now, int node);

// The eight lines of a telegram: the heart rows with the header, an empty
// line and the five slots.
std::vector<std::string> TelegramLines(const std::string& alias, const TelegramSlots& slots);

// Puts the entries into the slots as the telegram editor does: slot 1 to 5
// and round again, a later entry replacing the earlier one of its slot.
// `entries` are the non-empty entries before the empty one that ended.
TelegramSlots FillSlots(const std::vector<std::string>& entries);

// Command "T".
void SendTelegram(ChatSession& chat);

}  // namespace gabline
