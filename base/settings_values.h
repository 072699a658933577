// Text forms and bit layouts of stored settings: no registry access here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaxFolderEntries = 9;
constexpr size_t kMaxFolderEntryChars = 127;

// Entries are separated by "," or ";"; blanks, commas and semicolons before an entry are
// skipped; an entry keeps at most 127 characters; at most 9 entries.
std::vector<std::wstring> ParseFolderList(std::wstring_view text);
// The first `count` entries joined by ";" (at most 9).
std::wstring JoinFolderList(const std::wstring *folders, size_t count);

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// "(left,top,right,bottom)". A negative left or top becomes 0, a negative right 800 and a
// negative bottom 480. Text that does not hold four numbers, or a rectangle without area
// after that, gives nothing.
std::optional<WindowRect> ParseWindowRect(std::wstring_view text);
std::wstring FormatWindowRect(const WindowRect &rect);

// The clock offset in hours, written and read as "%f".
std::wstring FormatClockOffset(float hours);
std::optional<float> ParseClockOffset(std::wstring_view text);

// Brightness (bits 24..27) at most 6, dimmed level (bits 28..31) at most 5.
uint32_t ClampBacklightLevels(uint32_t backlightOptions);

// Navigation list column descriptors: bits 0..3 kind, bits 4..15 width in pixels.
constexpr size_t kColumnDescriptors = 6;
// The default of descriptor `index` (0..5); it replaces only bits 0..15 of a word.
uint32_t DefaultColumnDescriptor(size_t index);
uint32_t ApplyColumnDefault(uint32_t word, size_t index);

struct ShownColumn {
    int kind = 0;
    int width = 0;
};
// Writes the shown columns (display order, at most 6) into bits 0..15 of the descriptors
// and kind 0 into the ones after the last column. Returns the number of shown columns taken.
size_t ComposeColumnDescriptors(const std::vector<ShownColumn> &shown, uint32_t (&descriptors)[kColumnDescriptors]);

// The maker's handheld edition: device names beginning with "N_HH_OSTREL" (any case).
bool IsHandheldEdition(std::wstring_view deviceName);
// A desktop computer: the device name "Windows PC" (any case) that no profile replaced.
bool IsDesktop(std::wstring_view deviceName);
