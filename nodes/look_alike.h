// Names callers can tell apart: how a name looks on the screen (colour
// markers, doubled blanks and case do not change it), and the names of the
// callers present, against which a new name is compared. The chat marks a
// chat name that looks like the sysop's or a present caller's with its
// node number; the bridge marks such a name from the network " (net)".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_session.h"

namespace gabline {

// A name as the callers read it: colour markers and their prefixes
// ("~`@^|{}", "*", "%") and control characters left out, runs of blanks
// made one, outer blanks trimmed, lower case. Two names that look alike on
// the screen compare equal here.
std::string LooksLike(std::string_view name);

// True when `name` looks like one of `others` (an empty look never does).
bool LooksLikeAny(std::string_view name, const std::vector<std::string>& others);

// The chat names of the callers present on the nodes other than this one,
// as their presence lines give them.
std::vector<std::string> PresentAliases(NodeSession& self);

}  // namespace gabline
