// Every message box of the program goes through here, so that tests can record and
// answer them instead of blocking.
#pragma once

#include <windows.h>
#include <functional>
#include <string>

namespace ui {

struct MessageRecord {
    std::wstring text;
    std::wstring caption;
    UINT flags = 0;
};

// Returns the button the "user" pressed (IDOK, IDYES, ...).
using MessageHook = std::function<int(const MessageRecord &)>;

// Installs a hook for tests; an empty hook restores the real message box.
void SetMessageHook(MessageHook hook);

// The owner of a message box shown on this thread: the main window on its own thread, none
// on a worker thread.
HWND MessageOwner();

// A top-most message box with the given text and caption.
int ShowMessageText(const std::wstring &text, const std::wstring &caption, UINT flags);

// Text and caption from the string table; the text is a format for the arguments.
int ShowMessage(UINT textId, UINT captionId, UINT flags, ...);

// Text from the string table (formatted with the arguments), caption given.
int ShowMessageCaption(UINT textId, const std::wstring &caption, UINT flags, ...);

// String `textId` of the string table formatted with the arguments.
std::wstring FormatString(UINT textId, ...);

// printf-style formatting into a growable string; %s takes a wide string, %hs a narrow one.
std::wstring FormatText(const wchar_t *format, ...);
std::wstring FormatTextV(const wchar_t *format, va_list args);

}  // namespace ui
