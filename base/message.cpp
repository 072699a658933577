#include "base/message.h"

#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <vector>

#include "base/app_state.h"
#include "base/resource_instance.h"

namespace ui {
namespace {
MessageHook &Hook()
{
    static MessageHook hook;
    return hook;
}

// Import threads report on their own; a test's hook sees one message at a time.
std::recursive_mutex &HookLock()
{
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

void SetMessageHook(MessageHook hook)
{
    std::lock_guard<std::recursive_mutex> guard(HookLock());
    Hook() = std::move(hook);
}

std::wstring FormatTextV(const wchar_t *format, va_list args)
{
    // The texts are written for the Windows convention, where %s in a wide format is a wide
    // string and %hs a narrow one; the runtime's _vsnwprintf follows it (the C99 vswprintf
    // would read %s as narrow and cut every text short).
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = _vsnwprintf(buffer.data(), buffer.size() - 1, format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size() - 1)
            return std::wstring(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() > (1u << 24))
            return std::wstring(format);
        buffer.resize(buffer.size() * 4);
    }
}

std::wstring FormatText(const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring s = FormatTextV(format, args);
    va_end(args);
    return s;
}

std::wstring FormatString(UINT textId, ...)
{
    va_list args;
    va_start(args, textId);
    std::wstring s = FormatTextV(LoadText(textId).c_str(), args);
    va_end(args);
    return s;
}

HWND MessageOwner()
{
    // A worker's message box must not be owned by the main window: disabling the owner waits
    // for its thread, which may itself be waiting for a lock the worker holds.
    HWND main = AppStateExists() ? GetAppState().mainWindow : nullptr;
    if (!main || GetWindowThreadProcessId(main, nullptr) != GetCurrentThreadId())
        return nullptr;
    return main;
}

int ShowMessageText(const std::wstring &text, const std::wstring &caption, UINT flags)
{
    {
        std::lock_guard<std::recursive_mutex> guard(HookLock());
        if (Hook())
            return Hook()(MessageRecord{text, caption, flags});
    }
    return MessageBoxW(MessageOwner(), text.c_str(), caption.c_str(), flags | MB_TOPMOST);
}

int ShowMessage(UINT textId, UINT captionId, UINT flags, ...)
{
    va_list args;
    va_start(args, flags);
    std::wstring text = FormatTextV(LoadText(textId).c_str(), args);
    va_end(args);
    return ShowMessageText(text, LoadText(captionId), flags);
}

int ShowMessageCaption(UINT textId, const std::wstring &caption, UINT flags, ...)
{
    va_list args;
    va_start(args, flags);
    std::wstring text = FormatTextV(LoadText(textId).c_str(), args);
    va_end(args);
    return ShowMessageText(text, caption, flags);
}

}  // namespace ui
