// The guard in front of every message file this node reads: a name that
// is not a plain file of a message's size (a symbolic link, a FIFO, a
// device, a directory, a file of gigabytes) is never shown to the caller.
// It is taken away (only the name: a link is removed, never its target)
// and named in the sysop log, and the call goes on.
#pragma once

#include <cstddef>
#include <string>

#include "chat/chat_state.h"

namespace gabline {

// The largest message file shown: a message is a few lines.
constexpr size_t kMaxMessageBytes = 64 * 1024;

// What is wrong with the message file at `path` ("a symbolic link", "a
// FIFO", ...), or "" when it is a plain file a caller may see.
std::string MessageFileProblem(FileSystem& fs, const std::string& path);

// True when the message file at `path` is refused: `read_err` is the error
// of reading it (0 before the read, which checks it by its name). A refused
// file is removed (a directory is left where it is) and the sysop log names
// it, once per name.
bool RefuseMessageFile(ChatSession& chat, const std::string& path, int read_err = 0);

}  // namespace gabline
