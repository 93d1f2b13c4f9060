// The intake of this node's messages, one for every copy that reads them
// (a caller's visit, the bridge): its message files, found by a search of
// the door directory or by the names the waits heard of, and the messages
// other copies handed over whole in datagrams (door.held), taken together
// in the order they were written (by their stamps); the guard in front of
// every read, the read itself, the one way a message's bytes become the
// lines shown, and the removal once a file is handled.
//
// The guard: a name that is not a plain file of a message's size (a
// symbolic link, a FIFO, a device, a directory, a file of gigabytes) is
// never read. It is taken away (only the name: a link is removed, never its
// target) and named in the sysop log, and the intake goes on. A file found
// empty that changed in the last two seconds is left for a later look
// (self.unwritten): its writer may still be at work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_session.h"
#include "sys/status.h"

namespace gabline {

// The largest message file read: a message is a few lines.
constexpr size_t kMaxMessageBytes = 64 * 1024;

// How recently an empty message file must have changed to be taken for
// one still being written, and how soon it is looked at again.
inline constexpr int64_t kUnwrittenFreshNs = 2'000'000'000;
inline constexpr int64_t kUnwrittenLookAgainMs = 250;

// What is wrong with the message file at `path`: a failure whose text says
// what the name is ("a symbolic link" ELOOP, "a directory" EISDIR, "a FIFO",
// "a device", "a socket" kErrNotRegularFile, "larger than 64 KB" EFBIG), or
// success when it is a plain file a caller may see (or gone: the read
// decides).
Status MessageFileProblem(FileSystem& fs, const std::string& path);

// True when the message file at `path` is refused: `read_err` is the error
// of reading it (0 before the read, which checks it by its name). A refused
// file is removed (a directory is left where it is) and the sysop log names
// it, once per name.
bool RefuseMessageFile(NodeSession& self, const std::string& path, int read_err = 0);

// The message files waiting for this node ("PU*." + node), in the order
// they were written: a search of the door directory. What door.heard and
// self.unwritten held is forgotten, the search finds it too.
std::vector<std::string> SearchMessages(NodeSession& self);

// The message files door.heard named, without a search, with those waiting
// for a later look (self.unwritten): those still there as plain files, in
// the order a search would give them (modification time, then name), each
// once. door.heard's names and the waiting ones are emptied.
std::vector<std::string> HeardByAge(NodeSession& self);

// Once the later look at files found empty is due (by the monotonic clock
// `now_ms`), hands their names to door.heard. True when it did.
bool UnwrittenDue(NodeSession& self, int64_t now_ms);

// The lines a message's bytes (a file's, or what a datagram handed over)
// are made into, as a caller may be shown them (nodes/shown_text.h): every
// message, however it came, goes through here; a cut is logged once a
// session, naming `what` (the file, or the message socket).
std::vector<std::string> ShownMessageLines(NodeSession& self, std::string_view data,
                                           const std::string& what);

// Where the names to take in came from.
enum class MessageNames {
  kSearched,  // a search just listed them: one gone before it is read is a failure
  kHeard,     // heard of, perhaps long ago: one gone since is skipped
};

// One message taken in: a file read (still in the door directory), or a
// message another copy handed over in a datagram (no name, no path).
struct MessageFile {
  std::string name;  // as spelt in the door directory
  std::string path;
  std::string data;
  int err = 0;          // for a file that could not be read: the errno of the read
  int64_t stamp_ns = 0;  // when it was written (a file's modification time)
  // What it shows, as a caller may be shown it (ShownMessageLines).
  std::vector<std::string> lines;
  bool ByDatagram() const { return path.empty(); }
};

struct MessageIntake {
  std::vector<MessageFile> read;        // in the order of the names
  std::vector<MessageFile> unreadable;  // neither refused nor read (EACCES, EIO, ...)
};

// Takes in the message files `names` (in the order to handle them, which
// is the order written) and every message door.held holds: each file
// through the guard, read, and an empty one still being written left for a
// later look; each datagram that is a message (one that is not is dropped,
// and the sysop log says so once a session); each made into the lines a
// caller may be shown (a cut is logged once a session). The messages come
// out in the order written: a datagram before the first file stamped later
// than it. Nothing is removed but what the guard refused: the caller handles
// each file read and then removes it (RemoveMessage).
MessageIntake TakeMessages(NodeSession& self, const std::vector<std::string>& names,
                           MessageNames from);

// True when door.held holds messages handed over and not yet taken in.
bool MessagesHeld(const NodeSession& self);

// Removes a message file this node took in (only this node deletes its
// messages, its own name of the file). 0, also for a file already gone, or
// the errno of the removal.
int RemoveMessage(NodeSession& self, const std::string& path);
// The same for a message taken in: nothing to remove for one handed over.
int RemoveMessage(NodeSession& self, const MessageFile& message);

}  // namespace gabline
