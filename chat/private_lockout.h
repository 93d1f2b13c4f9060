// The commands that deal with one other node by its number: the private
// message ("P"), locking a node out ("L") and lifting a lockout ("U").
#pragma once

#include <string>

#include "chat/chat_state.h"

namespace gabline {

// Command "P": a private message to one present node that has not locked
// this node out.
void SendPrivate(ChatSession& chat);
// Command "L": this node refuses everything from the node typed.
void LockNode(ChatSession& chat);
// Command "U": lifts a lockout this node placed.
void UnlockNode(ChatSession& chat);

}  // namespace gabline
