#include "gps/auto_configure_run.h"

#include <memory>
#include <vector>

#include "base/app_state.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "gps/auto_configure.h"
#include "gps/com_enum.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"

namespace {

AutoConfigureHooks &Hooks()
{
    static AutoConfigureHooks hooks;
    return hooks;
}

void SelectText(HWND dialog, int control, const std::wstring &text)
{
    if (!dialog)
        return;
    LRESULT i = SendDlgItemMessageW(dialog, control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
    if (i != CB_ERR)
        SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

class RealTarget : public AutoConfigTarget {
public:
    RealTarget(HWND dialog, const CCOMEnum &ports) : dialog_(dialog), ports_(ports) {}

    void ShowPort(const std::wstring &port) override
    {
        if (!dialog_)
            return;
        SelectText(dialog_, IDC_GPS_PORT, port);
        std::wstring description;
        for (int i = 0; i < ports_.GetPortCount(); ++i)
            if (_wcsicmp(ports_.GetPortName(i).c_str(), port.c_str()) == 0)
                description = ports_.GetPortDescription(i);
        SetDlgItemTextW(dialog_, IDC_GPS_PORT_DESCRIPTION, description.c_str());
        UpdateWindow(dialog_);
    }
    bool Open(const std::wstring &port, uint32_t rate) override
    {
        HWND owner = GetAppState().mainWindow;
        std::shared_ptr<GpsReceiver> r = OpenReceiver(owner, rate, port, ProgramReceiverSettings());
        if (!r)
            return false;
        InstallReceiver(std::move(r));
        return true;
    }
    void ShowRate(uint32_t rate) override
    {
        if (!dialog_)
            return;
        SelectText(dialog_, IDC_GPS_BAUD, ui::FormatText(L"%d baud", static_cast<int>(rate)));
        UpdateWindow(dialog_);
    }
    void SetRate(uint32_t rate) override
    {
        ::SetBaudRate(rate);
        if (Hooks().rateSet)
            if (auto r = CurrentReceiver())
                Hooks().rateSet(r->portName(), rate);
    }
    bool SentenceSeen() override { return ReceiverSentenceSeen(); }
    TalkerSurvey Talkers() override
    {
        auto r = CurrentReceiver();
        return r ? r->Reading().talkers : TalkerSurvey{};
    }
    void Close() override { ShutdownReceiver(); }
    void Wait(uint32_t milliseconds) override
    {
        if (Hooks().wait)
            Hooks().wait(milliseconds);
        else
            Sleep(milliseconds);
    }

private:
    HWND dialog_;
    const CCOMEnum &ports_;
};

}  // namespace

void SetAutoConfigureHooks(AutoConfigureHooks hooks)
{
    Hooks() = std::move(hooks);
}

bool AutoConfigure(HWND dialog)
{
    AppConfig &config = GetAppConfig();
    CCOMEnum ports;
    ports.EnumeratePorts();
    std::vector<std::wstring> names;
    for (int i = 0; i < ports.GetPortCount(); ++i)
        names.push_back(ports.GetPortName(i));
    const std::vector<uint32_t> rates = AutoConfigRates(config.baudRate);

    ShutdownReceiver();
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RealTarget target(dialog, ports);
    const AutoConfigResult result = SearchReceiver(AutoConfigCandidates(names, config.comPort), rates, target);
    SetCursor(old ? old : LoadCursorW(nullptr, IDC_ARROW));

    const std::wstring caption = LoadText(IDS_AUTO_CONFIG_GPS);
    if (!result.found) {
        ui::ShowMessageText(LoadText(IDS_GPS_NOT_FOUND), caption, MB_OK | MB_TOPMOST);
        return false;
    }
    std::wstring text = ui::FormatString(IDS_GPS_FOUND, result.port.c_str(), static_cast<int>(result.rate));
    if (result.combined && !config.combinedGnss) {
        // On before the message, so that the receiver gives its fixes while the box shows.
        config.combinedGnss = true;
        SaveCombinedGnss(config);
        ApplyReceiverSettings();
        text += L"\r\n\r\n" + LoadText(IDS_COMBINED_GNSS_SWITCHED_ON);
    }
    ui::ShowMessageText(text, caption, MB_OK | MB_TOPMOST);
    config.comPort = result.port;
    config.baudRate = result.rate;
    SavePort(config);
    return true;
}
