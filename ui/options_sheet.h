// The Options property sheet (command 40054): a modeless sheet with the presentation page
// and the info bar page, which carries our own track-recording settings too. Its state
// lives in AppConfig; the message loop serves it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

// Opens the sheet unless it is open already; returns at once.
void OpenOptions(HWND owner);

// Run by a page on OK (cancelled false) and on Cancel (true). Every created page reports
// OK; the last report, or a Cancel, saves the settings, lays the views out again and asks
// the message loop to destroy the sheet.
void CloseOptions(bool cancelled);

// For the message loop: the sheet's dialog keys (Tab, Enter, Escape). True when taken.
bool OptionsSheetMessage(MSG &msg);
// For the message loop, after each message: destroys the sheet once it has closed.
void ServeOptionsSheet();

// A whole number from `lowest` to `highest` typed into a field (blanks around it allowed);
// nothing for any other text.
std::optional<uint32_t> ParseBoundedNumber(std::wstring_view text, uint32_t lowest, uint32_t highest);
