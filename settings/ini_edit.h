// One setting put into a sysop's INI file by a program (the sysop's view
// naming the banned-names file it made), every other line left byte for
// byte as the sysop wrote it: comments, blank lines, line ends, the order.
#pragma once

#include <string>
#include <string_view>

namespace gabline {

// `text` with `key` = `value` in [`section`]: the section's last line of
// that key is replaced where there is one; otherwise the line goes right
// after the section's first header, or at the end under a new header when
// the file has no such section. New lines end as the file's first line
// does (CR LF in a file without one).
std::string WithSetting(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace gabline
