/*
 * Sorts a command line into help, version or session, and builds the two texts that answer the
 * first two. Nothing here prints or opens a file: the functions only return values, so they can be
 * called before any session exists.
 */
#include "chat/usage.h"

namespace gabline {

// `args` holds the words after the program's name. The two size checks come first, so args[0]
// exists when it is read. The words are compared exactly, unlike the switches, whose case is
// ignored: "--HELP" is None, and so is "--help" followed by "/FD".
InfoRequest InformationRequested(const std::vector<std::string>& args) {
  if (args.empty()) return InfoRequest::Help;
  if (args.size() != 1) return InfoRequest::None;
  const std::string& word = args[0];
  if (word == "--help" || word == "-h" || word == "/?") return InfoRequest::Help;
  if (word == "--version") return InfoRequest::Version;
  return InfoRequest::None;
}

std::string UsageText() {
  // The pieces join into one string, so each row needs its own "\n" or it runs into the next. The
  // text holds percent signs (%NODE%) and must be written as data, not used as a printf format.
  return "Usage:\n"
         "  gabline LOCAL                         a local session at the sysop's terminal\n"
         "  gabline CONFIG-FILE /FD [SWITCHES]    a caller on standard I/O (most Linux BBSes)\n"
         "  gabline CONFIG-FILE [SWITCHES]        a caller on the drop file's line (DOOR32.SYS\n"
         "                                        socket or serial handle, or COM n)\n"
         "  gabline MONITOR                       the sysop's live view of the room (a list\n"
         "                                        of the running nodes when not a terminal)\n"
         "  gabline MONITOR N                     watch node N and use the sysop keys\n"
         "  gabline STATUS [--json] [--public]    the room once, as text or JSON\n"
         "  gabline BRIDGE [SETTINGS-FILE]        link this directory's chat room to an IRC\n"
         "                                        channel (settings in BRIDGE.INI)\n"
         "  gabline --help | -h | /?              this text\n"
         "  gabline --version                     the version\n"
         "\n"
         "Run it with the door directory as the current directory. CONFIG-FILE names the\n"
         "drop file on its first line (tokens such as %NODE% and %SBBSNODE% are replaced\n"
         "from the environment), then the BBS name and the sysop's first and last name.\n"
         "\n"
         "Switches (whole words, case ignored):\n"
         "  /FD              the caller is on standard input and output\n"
         "  /TELNET, /RAW    telnet commands in the caller's stream are, or are not, handled\n"
         "  /UTF8            send and read UTF-8 instead of CP437\n"
         "  /NODE:N          the node number for the %NODE% token\n"
         "  /N, *N           a serial port's IRQ (kept for the drop file; Linux needs none)\n"
         "\n"
         "Problems are written to GABLINE.LOG in the door directory. See gabline(1).\n";
}

// The first piece is made a std::string because two C strings cannot be added.
std::string VersionText() { return std::string("gabline ") + kGablineVersion + "\n"; }

}  // namespace gabline
