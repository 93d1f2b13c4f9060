// The receiving side: the message files waiting for this node, shown and
// deleted while the caller idles at the prompt.
#pragma once

#include <string>
#include <vector>

#include "chat/chat_state.h"

namespace gabline {

// Shows every message file for this node ("PU*." + node) in the order
// they were written, each after a line feed, every line in colour 7 (the
// markup colours it), and deletes it. True when anything was shown (the
// prompt is then printed again below the messages). A search of the door
// directory: what door.heard held is forgotten, the search finds it too.
bool ShowIncoming(ChatSession& chat);

// The message files door.heard named, without a search: those still there
// as plain files, in the order a search would give them (modification
// time, then name), each once. door.heard's names are emptied.
std::vector<std::string> HeardByAge(ChatSession& chat);

// As ShowIncoming for just the files door.heard named (HeardByAge); a file
// gone before it is read is skipped.
bool ShowHeardIncoming(ChatSession& chat);

}  // namespace gabline
