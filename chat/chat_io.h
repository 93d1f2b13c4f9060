// The chat's own printing and line input, and the grey title bar of its
// listings: every chat text goes through these.
#pragma once

#include <cstdint>
#include <string>

#include "chat/chat_state.h"

namespace gabline {

// Prints `text` with colour markup in colour `colour` on black at the
// tracked cursor; ends the line unless `new_line` is false (prompts leave
// the cursor after the prompt).
void ChatPrint(ChatSession& chat, const std::string& text, int16_t colour, bool new_line = true);

// Reads one entry of at most `max_len` characters into KeyString: ends with
// Enter or by itself when full; after 180 seconds it comes back as "-1".
void ChatInput(ChatSession& chat, int16_t max_len);

// The title bar: with ANSI three rows of blocks (dark, grey, dark) with the
// title centred on the grey one in red; without ANSI the title alone. Ends
// with three line ends.
void TitleBar(ChatSession& chat, const std::string& title);

// A rule of `count` copies of `c` in `colour`, with a line end.
void ChatRule(ChatSession& chat, char c, int count, int16_t colour);

}  // namespace gabline
