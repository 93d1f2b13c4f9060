#include "nodes/shown_text.h"

#include <algorithm>

#include "session/sysop_log.h"

namespace gabline {
namespace {

// `raw` as ShownLine makes it; `cut` set when text was left out past the
// line's bound.
std::string ShownPart(std::string_view raw, bool& cut) {
  std::string line;
  line.reserve(std::min(raw.size(), kShownLineBytes));
  for (char c : raw) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    if (line.size() == kShownLineBytes) {
      cut = true;
      break;
    }
    line.push_back(c);
  }
  return line;
}

// The lines of one message taken one by one, within its bounds.
class MessageBuilder {
 public:
  // Adds the next raw line; false once the message is full (this line and
  // the rest are left out).
  bool Add(std::string_view raw) {
    if (shown_.lines.size() == kShownMessageLines) return Full();
    std::string line = ShownPart(raw, shown_.cut);
    // A line that no longer fits the message's bytes is left out whole,
    // with everything after it.
    if (bytes_ + line.size() > kShownMessageBytes) return Full();
    bytes_ += line.size();
    shown_.lines.push_back(std::move(line));
    return true;
  }
  ShownLines Take() { return std::move(shown_); }

 private:
  bool Full() {
    shown_.cut = true;
    return false;
  }
  ShownLines shown_;
  size_t bytes_ = 0;
};

}  // namespace

std::string ShownLine(std::string_view raw) {
  bool cut = false;
  return ShownPart(raw, cut);
}

ShownLines MessageLines(std::string_view raw) {
  MessageBuilder message;
  size_t pos = 0;
  while (pos < raw.size()) {
    const size_t lf = raw.find('\n', pos);
    const size_t end = lf == std::string_view::npos ? raw.size() : lf;
    if (!message.Add(raw.substr(pos, end - pos)) || lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return message.Take();
}

ShownLines MessageLines(const std::vector<std::string_view>& raw_lines) {
  MessageBuilder message;
  for (std::string_view raw : raw_lines)
    if (!message.Add(raw)) break;
  return message.Take();
}

void LogShownTextCut(NodeSession& self, const std::string& what) {
  if (self.shown_text_cut_logged) return;
  self.shown_text_cut_logged = true;
  SysopLog(self.door, "Text of " + what + " was cut to what is shown of one message (" +
                          std::to_string(kShownMessageLines) + " lines, " +
                          std::to_string(kShownMessageBytes / 1024) + " KB, lines of " +
                          std::to_string(kShownLineBytes) +
                          " bytes); further cuts this session are not logged");
}

}  // namespace gabline
