// The short explanations that option pages and dialogs show in the help-text dialog.
#pragma once

#include <windows.h>

// Loads caption and text from the string table and shows them modally, centred on the
// main window.
void ShowHelpText(UINT captionId, UINT textId, HWND owner);
// The same with the text of the strings firstTextId..lastTextId joined in that order.
void ShowHelpTextJoined(UINT captionId, UINT firstTextId, UINT lastTextId, HWND owner);
