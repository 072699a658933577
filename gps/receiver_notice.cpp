#include "gps/receiver_notice.h"

#include <memory>

#include "base/app_state.h"
#include "base/message.h"

namespace {
// Marks our posts: another sender's message of the same number carries no task.
constexpr WPARAM kNoticeTag = 0x4E4F5443;
}  // namespace

bool PostToWindow(HWND window, std::function<void()> task)
{
    if (!window || !task)
        return false;
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    if (!PostMessageW(window, UM_RECEIVERNOTICE, kNoticeTag, reinterpret_cast<LPARAM>(owned.get())))
        return false;
    owned.release();
    return true;
}

void ReceiverMessageBox(HWND window, const std::wstring &text, const std::wstring &caption, UINT flags)
{
    // Without an owner the program's main window shows it: a receiver thread never does.
    if (!window && AppStateExists())
        window = GetAppState().mainWindow;
    if (!window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        ui::ShowMessageText(text, caption, flags);
        return;
    }
    PostToWindow(window, [text, caption, flags] { ui::ShowMessageText(text, caption, flags); });
}

bool ServeReceiverNotice(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != UM_RECEIVERNOTICE || wParam != kNoticeTag || !lParam)
        return false;
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()> *>(lParam));
    (*task)();
    return true;
}
