// The receiving side: the message files waiting for this node, shown and
// deleted while the caller idles at the prompt. A file found empty that
// changed in the last two seconds is left for a later look
// (chat.unwritten); an older empty file is shown blank and deleted.
#pragma once

#include <string>
#include <vector>

#include "chat/chat_state.h"

namespace gabline {

// How recently an empty message file must have changed to be taken for
// one still being written, and how soon it is looked at again.
inline constexpr int64_t kUnwrittenFreshNs = 2'000'000'000;
inline constexpr int64_t kUnwrittenLookAgainMs = 250;

// Shows every message file for this node ("PU*." + node) in the order
// they were written, each after a line feed, every line in colour 7 (the
// markup colours it), and deletes it. True when anything was shown (the
// prompt is then printed again below the messages). A search of the door
// directory: what door.heard held is forgotten, the search finds it too.
bool ShowIncoming(ChatSession& chat);

// The message files door.heard named, without a search, with those waiting
// for a later look (chat.unwritten): those still there as plain files, in
// the order a search would give them (modification time, then name), each
// once. door.heard's names and the waiting ones are emptied.
std::vector<std::string> HeardByAge(ChatSession& chat);

// As ShowIncoming for just the files door.heard named (HeardByAge); a file
// gone before it is read is skipped.
bool ShowHeardIncoming(ChatSession& chat);

// Once the later look at files found empty is due (by the monotonic clock
// `now_ms`), hands their names to door.heard. True when it did.
bool UnwrittenDue(ChatSession& chat, int64_t now_ms);

}  // namespace gabline
