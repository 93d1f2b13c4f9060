// The receiving side: the message files waiting for this node, taken in
// through the node floor's intake (nodes/message_intake.h) and shown while
// the caller idles at the prompt, then deleted.
#pragma once

#include "chat/chat_state.h"

namespace gabline {

// Shows every message file for this node ("PU*." + node) and every message
// other copies handed over in datagrams (door.held) in the order they were
// written, each after a line feed, every line in colour 7 (the markup
// colours it), and deletes the files. True when anything was shown (the
// prompt is then printed again below the messages). A search of the door
// directory: what door.heard held is forgotten, the search finds it too.
bool ShowIncoming(ChatSession& chat);

// As ShowIncoming for just the files door.heard named (HeardByAge) and the
// datagrams held; a file gone before it is read is skipped.
bool ShowHeardIncoming(ChatSession& chat);

}  // namespace gabline
