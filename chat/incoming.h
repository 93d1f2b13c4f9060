// The receiving side: the message files waiting for this node, shown and
// deleted while the caller idles at the prompt.
#pragma once

#include "chat/chat_state.h"

namespace gabline {

// Shows every message file for this node ("PU*." + node) in the order
// they were written, each after a line feed, every line in colour 7 (the
// markup colours it), and deletes it. True when anything was shown (the
// prompt is then printed again below the messages).
bool ShowIncoming(ChatSession& chat);

}  // namespace gabline
