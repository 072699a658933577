/*
 * Offers the replay paces in a combo box, applies the chosen one and turns a picked log file into
 * a port name. An entry's index in kPaces is also its index in the list, so the list must keep the
 * order in which it was filled.
 */
#include "ui/replay_log.h"

#include <iterator>

#include "base/app_state.h"
#include "base/file_dialog.h"
#include "base/resource_instance.h"
#include "gps/nmea_log_file.h"
#include "resources/resource_ids.h"

namespace {

constexpr uint32_t kPaces[] = {1, 4, 16};

}  // namespace

void InitReplayControls(HWND dialog)
{
    for (uint32_t pace : kPaces) {
        const std::wstring text = L"\u00d7" + std::to_wstring(pace);
        SendDlgItemMessageW(dialog, IDC_GPS_REPLAY_PACE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // A current pace that is not in kPaces leaves the first entry, ×1, selected.
    int shown = 0;
    for (int i = 0; i < static_cast<int>(std::size(kPaces)); ++i)
        if (kPaces[i] == ReplayPace())
            shown = i;
    SendDlgItemMessageW(dialog, IDC_GPS_REPLAY_PACE, CB_SETCURSEL, shown, 0);
}

void OnReplayPaceChanged(HWND dialog)
{
    const LRESULT item = SendDlgItemMessageW(dialog, IDC_GPS_REPLAY_PACE, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected; the pace then stays as it is.
    if (item >= 0 && item < static_cast<LRESULT>(std::size(kPaces)))
        SetReplayPace(kPaces[item]);
}

std::wstring PickReplayLog(HWND dialog)
{
    ui::FileDialogRequest request;
    request.owner = dialog;
    request.caption = LoadText(IDS_NMEA_LOG_REPLAY);
    request.filter = LoadText(IDS_NMEA_LOG_FILTER);
    const AppConfig &config = GetAppConfig();
    if (config.folderCount > 0)
        request.initialFolder = config.folders[0];
    request.extraFlags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
    const std::vector<std::wstring> chosen = ui::ShowFileDialog(request);
    if (chosen.empty())
        return {};
    // Reached only after a file was chosen, so cancelling does not touch a running replay.
    ReplayAgain();
    return L"FILE:" + chosen.front();
}
