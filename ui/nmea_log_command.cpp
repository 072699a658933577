/*
 * Starts or stops the recording according to its present state, then sets the menu tick from a
 * fresh query, so a start that failed leaves the item unticked.
 */
#include "ui/nmea_log_command.h"

#include "base/app_state.h"
#include "base/message.h"
#include "gps/nmea_log_file.h"
#include "resources/resource_ids.h"

void ToggleNmeaLogCommand(HWND window)
{
    if (NmeaLogRecording()) {
        StopNmeaLog();
    } else {
        const AppConfig &config = GetAppConfig();
        const std::wstring folder = config.folderCount > 0 ? config.folders[0] : std::wstring();
        if (folder.empty()) {
            ui::ShowMessage(IDS_FIELD_NOTE_NO_FOLDER, IDS_NMEA_VIEW, MB_OK | MB_ICONWARNING);
        } else if (StartNmeaLog(folder).empty()) {
            ui::ShowMessage(IDS_NMEA_LOG_FAILED, IDS_NMEA_VIEW, MB_OK | MB_ICONWARNING, folder.c_str());
        }
    }
    // A null window, or one without a menu, skips only the tick.
    if (HMENU menu = window ? GetMenu(window) : nullptr)
        CheckMenuItem(menu, IDM_RECORD_NMEA_LOG, MF_BYCOMMAND | (NmeaLogRecording() ? MF_CHECKED : MF_UNCHECKED));
}
