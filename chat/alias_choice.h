// How the caller's chat name comes about under the sysop's settings: asked
// for, or taken from the BBS (GABLINE.INI's AliasRule); banned names turned
// away before anybody sees them; masked words starred; a name that looks
// like the sysop's or a present caller's marked. Without a settings file
// the name is asked for and taken as typed.
#pragma once

#include "chat/chat_state.h"

namespace gabline {

// Ends the door for a caller whose drop-file name or handle the sysop has
// banned, before the chat shows or writes anything; returns otherwise.
void TurnAwayBannedCaller(ChatSession& chat);

// Sets chat.Alias: the alias prompt (or none under bbs-only), then the
// settings' rules. Ends the door when the name chosen is banned.
void ChooseAlias(ChatSession& chat);

}  // namespace gabline
