/*
 * Writes a ban, or says a line to the room. BanNames reads the settings, then the list they name,
 * sorts the names into added and skipped, and appends the added ones under one dated comment.
 * After that it gives a new list its owner and, when the settings named no list, puts its name
 * there through NameTheFileInSettings, so an error can come when the names are already in the
 * list. SayToRoom reads the settings again before it delivers.
 */
#include "monitor/room_actions.h"

#include <algorithm>
#include <cstdio>

#include "nodes/delivery.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "settings/ini_edit.h"
#include "settings/sysop_settings_file.h"
#include "sys/file_owner.h"
#include "sys/file_services.h"
#include "terminal/scan_codes.h"
#include "terminal/text.h"

namespace gabline {
namespace {

constexpr size_t kSettingsLimit = 64u << 10;
constexpr size_t kListLimit = 1u << 20;

// Two bytes, a NUL and the scan code. The braces keep the NUL; code that took the key as a C
// string would see it empty.
std::string Extended(int scan) { return std::string{'\0', char(scan)}; }

// Folds A to Z alone; CP437 letters above 127 keep their case, so names that differ just there
// count as two.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// GABLINE.INI names `file` as its BannedNames; made when missing, its
// lines kept otherwise (a file of another owner, or a link, rewritten in
// place, so it stays the sysop's).
Status NameTheFileInSettings(FileSystem& fs, const std::string& dir, const std::string& found,
                             const std::string& file) {
  const std::string path = found.empty() ? dir + "/" + kSysopSettingsName : found;
  std::string text;
  FileInfo info;
  if (int err = fs.Stat(path, info); err != 0)
    return Status::FromErrno(err, "cannot look at " + path);
  if (info.exists) {
    if (int err = fs.ReadFile(path, text, kSettingsLimit); err != 0)
      return Status::FromErrno(err, "cannot read " + path);
  }
  const std::string changed = WithSetting(text, "gabline", "BannedNames", file);
  int err = 0;
  // A replaced file is given the permissions it had, a new one 0644 and the owner of the
  // directory.
  if (!info.exists) {
    err = fs.WriteReplace(path, changed, 0644);
    if (err == 0) return GiveOwnerOf(path, dir);
  } else if (fs.ReplaceKeepsFile(path)) {
    err = fs.WriteReplace(path, changed, info.permissions);
  } else {
    err = fs.WriteInPlace(path, changed);
  }
  if (err != 0) return Status::FromErrno(err, "cannot write " + path);
  return Status();
}

}  // namespace

std::string SendBackKey() { return Extended(FunctionKeyScan(8)); }
std::string MoreTimeKey() { return Extended(kScanUp); }
std::string LessTimeKey() { return Extended(kScanDown); }
std::string BannedKey() { return Extended(kScanSysopBan); }

Status BanNames(Door& door, const std::vector<std::string>& names, BanWritten& written) {
  FileSystem& fs = *door.io.fs;
  const std::string& dir = door.door_dir;
  const SysopSettingsReading settings = ReadSysopSettings(fs, dir);
  const std::string named = settings.settings.BannedNamesFile;
  const std::string file = named.empty() ? kViewBannedNamesFile : named;
  written.file = FindInDir(fs, dir, file);
  std::string text;
  FileInfo info;
  if (int err = fs.Stat(written.file, info); err != 0)
    return Status::FromErrno(err, "cannot look at " + written.file);
  if (info.exists) {
    if (int err = fs.ReadFile(written.file, text, kListLimit); err != 0)
      return Status::FromErrno(err, "cannot read " + written.file);
  }
  std::vector<std::string> listed;
  for (const std::string& entry : ParseNameList(text)) listed.push_back(Lower(entry));
  // One CRLF anywhere in the list makes the new lines end so; an empty or new list gets plain LF.
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string lines;
  for (const std::string& raw : names) {
    // Cleaned before the tests below, so a control character cannot hide a first ";" or leave a
    // blank entry.
    const std::string name = TrimBlanks(StripControl(raw));
    if (name.empty()) continue;
    // A first ";" or "#" would make the entry a comment of the list.
    if (name[0] == ';' || name[0] == '#' ||
        std::find(listed.begin(), listed.end(), Lower(name)) != listed.end()) {
      written.skipped.push_back(name);
      continue;
    }
    // Listed at once, so a caller whose name and alias are equal gets one line and the second goes
    // to `skipped`.
    listed.push_back(Lower(name));
    written.added.push_back(name);
    lines += name + eol;
  }
  // No date line is written without a name under it.
  if (lines.empty()) return Status();
  const LocalTime now = door.io.clock->Now();
  // The stamp takes 50 characters; the remainders below bound the width of each number, so it
  // fits.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "# banned from the sysop's view on %04d-%02d-%02d %02d:%02d",
                now.year % 10000, now.month % 100, now.day % 100, now.hour % 100, now.minute % 100);
  std::string added = std::string(stamp) + eol + lines;
  // A list that ends in "bob" with no line end would otherwise run on into the stamp.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') added = eol + added;
  if (int err = fs.Append(written.file, added); err != 0)
    return Status::FromErrno(err, "cannot add to " + written.file);
  // The file the view made is the door's, as its neighbours are.
  if (!info.exists) {
    if (Status owned = GiveOwnerOf(written.file, dir); !owned.ok()) return owned;
  }
  if (named.empty()) {
    if (Status named_now = NameTheFileInSettings(fs, dir, settings.path, file); !named_now.ok())
      return named_now;
    written.settings_changed = true;
  }
  return Status();
}

void SayToRoom(NodeSession& self, const std::string& text) {
  // The record of recent lines as GABLINE.INI says now.
  self.door.sysop = ReadSysopSettings(*self.door.io.fs, self.door.door_dir).settings;
  DeliverSysopLine(self, SysopLine(StripControl(text)));
}

}  // namespace gabline
