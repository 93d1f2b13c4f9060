// The commands that only show things: who is here ("W"), the brief screen
// ("?") and the help screen ("H"); and the presence listing they share with
// the start of a visit.
#pragma once

#include "chat/chat_state.h"

namespace gabline {

// The title of the presence listing.
inline constexpr const char* kPresentTitle = "Other People In Gabline";

// Lists the presence line of every present node from 1 to 100 (this one
// too) in colour 7, 15 to a page with a wait for Enter and the title bar
// again between pages.
void ListPresent(ChatSession& chat);

// The brief screen for the caller's terminal: "brief.ans" with ANSI,
// "brief.asc" without.
void ShowBriefFile(ChatSession& chat);

// Command "W".
void ShowWho(ChatSession& chat);
// Command "?".
void ShowBrief(ChatSession& chat);
// Command "H": "pHELP.ans" or "pHELP.asc", both through the plain-text
// display.
void ShowHelp(ChatSession& chat);

}  // namespace gabline
