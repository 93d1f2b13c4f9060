// A line from an IRC server on any bytes: taken apart, and its text made
// into the lines local callers see. Whatever arrives, those lines hold no
// control character, a header's names no markup character, and the text
// at most 18 lines of 70.
#include "bridge/irc_message.h"
#include "bridge/network_text.h"
#include "fuzz/fuzz_target.h"
#include "nodes/line_shapes.h"

namespace gabline::fuzz {
namespace {

bool Clean(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

int IrcTextOne(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  IrcMessage msg;
  if (!ParseIrcLine(line, msg)) return 0;
  std::string speaker, where, body;
  if (!ParseTaggedText(msg.Param(1), speaker, where, body)) {
    speaker = msg.Nick();
    where = "IRC";
    body = msg.Param(1);
  }
  for (const std::string* name : {&speaker, &where}) {
    const std::string safe = SafeHeaderName(NetworkTextToCp437(*name));
    Require(Clean(safe) && !safe.empty() && safe.size() <= kNetworkNameWidth);
    Require(safe.find_first_of("|^{}`~@") == std::string::npos);
  }
  const std::vector<std::string> lines = WrapText(NetworkTextToCp437(body), 70, 18);
  Require(!lines.empty() && lines.size() <= 18);
  for (const std::string& l : lines) Require(l.size() <= 70 && Clean(l));
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(irc_text, gabline::fuzz::IrcTextOne)
