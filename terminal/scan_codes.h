// The PC keyboard's scan codes of the extended keys: the second character of
// the door's two-character key string (character 0 first), and the high byte
// of its KeyCode.
#pragma once

#include <cstdint>

namespace gabline {

enum ScanCode : int {
  kScanF1 = 59,  // F2-F10 follow: 60-68
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
  kScanAltX = 45,  // ALT and a letter: the letter key's own scan code
  kScanAltN = 49,
  // Not a key of any keyboard (the key decoder never makes it): what the
  // sysop's view sends a node whose caller it banned, so the node sends the
  // caller back as F8 does, with the reason.
  kScanSysopBan = 0xF0,
};

// F1 + n - 1: the scan code of function key Fn (1-10).
constexpr int FunctionKeyScan(int n) { return kScanF1 + n - 1; }

// The KeyCode of an extended key: character 0, then the scan code, read as a
// little-endian 16-bit number.
constexpr int16_t ExtendedKeyCode(int scan) { return int16_t(scan * 256); }

}  // namespace gabline
