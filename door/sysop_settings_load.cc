/*
 * Moves the settings into the door before logging the complaints, as the log's size limit is read
 * from them; without an inactivity time the door-wide limit stays.
 */
#include "door/sysop_settings_load.h"

#include "session/sysop_log.h"
#include "settings/sysop_settings_file.h"

namespace gabline {

void LoadSysopSettings(Door& door) {
  SysopSettingsReading reading = ReadSysopSettings(door.files.fs(), door.door_dir);
  door.sysop = std::move(reading.settings);
  for (const std::string& complaint : reading.complaints) SysopLog(door, complaint);
  if (door.sysop.InactivitySeconds)
    door.settings.InactivityLimit = int16_t(*door.sysop.InactivitySeconds);
}

}  // namespace gabline
