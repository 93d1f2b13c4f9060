// Shared set-up of the chat's unit tests: a chat session on a test door in
// a temporary door directory (nodes/node_fixture_test.h), and helpers to
// look at that directory.
#pragma once

#include "chat/chat_state.h"
#include "nodes/node_fixture_test.h"

namespace gabline {

struct ChatFixture : DoorDirFixture {
  ChatFixture() { chat.Alias = "Bob"; }

  ChatSession chat{t.door, 1};
};

}  // namespace gabline
