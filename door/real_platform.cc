#include "door/real_platform.h"

namespace gabline {

RealPlatform::RealPlatform(Clock& clock, const std::string& dir) : watch_(dir) {
  platform_.clock = &clock;
  platform_.channel = &channel_;
  platform_.console = &console_;
  platform_.fs = &DefaultFileSystem();
  platform_.watch = &watch_;
  // A sysop log that cannot be written goes to syslog, as for every node.
  platform_.system_log = &DefaultSystemLog();
}

}  // namespace gabline
