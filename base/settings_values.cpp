/*
 * Converts stored settings between their text or packed-word form and usable values. The functions
 * keep no state between calls and work only on their arguments. Text that cannot be read comes
 * back as an empty optional, while out-of-range numbers in packed words are clamped. The rectangle
 * parser runs on two small helpers that move one shared cursor through the text, so the order of
 * their calls is the grammar.
 */
#include "base/settings_values.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace {

bool IsFolderSeparator(wchar_t c)
{
    return c == L',' || c == L';';
}

// One decimal number in the 32-bit range, after optional blanks; advances `pos`.
bool ReadInt(std::wstring_view text, size_t &pos, int &value)
{
    while (pos < text.size() && (text[pos] == L' ' || text[pos] == L'\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) {
        negative = text[pos] == L'-';
        ++pos;
    }
    int64_t magnitude = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
        magnitude = magnitude * 10 + (text[pos] - L'0');
        // Checking after each digit keeps the 64-bit value from overflowing on long input.
        // 2147483648 must pass here because "-2147483648" is valid; without the minus sign it is
        // rejected below.
        if (magnitude > 2147483648LL)
            return false;
        ++pos;
        ++digits;
    }
    // A lone sign or blanks fail here with `value` untouched, but `pos` may already have moved, so
    // a caller has to give up rather than retry.
    if (digits == 0)
        return false;
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > 2147483647LL)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

// Skips no blanks itself: "( 1, 2" gets through because ReadInt skips them, "(1 ,2" does not.
bool Expect(std::wstring_view text, size_t &pos, wchar_t c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

std::vector<std::wstring> ParseFolderList(std::wstring_view text)
{
    std::vector<std::wstring> folders;
    size_t pos = 0;
    while (folders.size() < kMaxFolderEntries) {
        // Skipping the whole run of separators means no empty entry is produced: ";; A;" gives
        // just "A".
        while (pos < text.size() && (text[pos] == L' ' || text[pos] == L'\t' || IsFolderSeparator(text[pos])))
            ++pos;
        if (pos >= text.size())
            break;
        size_t end = pos;
        while (end < text.size() && !IsFolderSeparator(text[end]))
            ++end;
        size_t kept = end - pos < kMaxFolderEntryChars ? end - pos : kMaxFolderEntryChars;
        folders.emplace_back(text.substr(pos, kept));
        // Continues from the real end, not from the cut, so the tail of an overlong entry is
        // dropped instead of becoming the next entry.
        pos = end;
    }
    return folders;
}

std::wstring JoinFolderList(const std::wstring *folders, size_t count)
{
    std::wstring text;
    for (size_t i = 0; i < count && i < kMaxFolderEntries; ++i) {
        if (i)
            text += L';';
        text += folders[i];
    }
    return text;
}

std::optional<WindowRect> ParseWindowRect(std::wstring_view text)
{
    WindowRect r;
    size_t pos = 0;
    // The short-circuit keeps the reads in order and stops at the first mismatch.
    if (!Expect(text, pos, L'(') || !ReadInt(text, pos, r.left) || !Expect(text, pos, L',') ||
        !ReadInt(text, pos, r.top) || !Expect(text, pos, L',') || !ReadInt(text, pos, r.right) ||
        !Expect(text, pos, L',') || !ReadInt(text, pos, r.bottom))
        return std::nullopt;
    // A window stored while minimised sits far off screen; bring it back.
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right < 0)
        r.right = 800;
    if (r.bottom < 0)
        r.bottom = 480;
    // Tested after the replacements: "(-32000,-32000,-31840,-31972)" becomes 0,0,800,480 and
    // passes, while "(900,10,-5,300)" gets right 800, left of 900, and is refused.
    if (r.right <= r.left || r.bottom <= r.top)
        return std::nullopt;
    return r;
}

std::wstring FormatWindowRect(const WindowRect &rect)
{
    wchar_t buffer[64];
    // Four numbers of up to 11 characters plus punctuation and terminator need 50 characters.
    swprintf(buffer, sizeof buffer / sizeof buffer[0], L"(%d,%d,%d,%d)", rect.left, rect.top, rect.right,
             rect.bottom);
    return buffer;
}

std::wstring FormatClockOffset(float hours)
{
    // "%f" of a float beyond 1e40 needs more than 48 characters; keep the buffer generous.
    wchar_t buffer[400];
    swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%f", static_cast<double>(hours));
    return buffer;
}

std::optional<float> ParseClockOffset(std::wstring_view text)
{
    // A view need not end in a null character, which swscanf requires.
    std::wstring copy(text);
    float value = 0;
    // "%f" also accepts "inf" and "nan", hence the finite check.
    if (swscanf(copy.c_str(), L"%f", &value) != 1 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

uint32_t ClampBacklightLevels(uint32_t options)
{
    // Each level is a four-bit field clamped on its own, with the other bits kept: 0x98000000
    // becomes 0x56000000.
    if (((options >> 24) & 0xF) > 6)
        options = (options & ~0x0F000000u) | (6u << 24);
    if (((options >> 28) & 0xF) > 5)
        options = (options & ~0xF0000000u) | (5u << 28);
    return options;
}

uint32_t DefaultColumnDescriptor(size_t index)
{
    struct Column {
        uint32_t kind;
        uint32_t width;
    };
    static constexpr Column kDefaults[kColumnDescriptors] = {{1, 45}, {2, 45}, {3, 30}, {4, 140}, {5, 30}, {0, 0}};
    if (index >= kColumnDescriptors)
        return 0;
    // The shift binds tighter than the OR: kind 1 with width 45 gives 0x2D0 | 1 = 0x2D1.
    return kDefaults[index].kind | kDefaults[index].width << 4;
}

uint32_t ApplyColumnDefault(uint32_t word, size_t index)
{
    return (word & 0xFFFF0000u) | DefaultColumnDescriptor(index);
}

size_t ComposeColumnDescriptors(const std::vector<ShownColumn> &shown, uint32_t (&descriptors)[kColumnDescriptors])
{
    size_t n = shown.size() < kColumnDescriptors ? shown.size() : kColumnDescriptors;
    for (size_t i = 0; i < n; ++i) {
        // Out-of-range kinds and widths are clamped rather than spilling into other bits.
        uint32_t kind = shown[i].kind < 0 ? 0 : shown[i].kind > 15 ? 15 : static_cast<uint32_t>(shown[i].kind);
        uint32_t width = shown[i].width < 0 ? 0 : shown[i].width > 0xFFF ? 0xFFF : static_cast<uint32_t>(shown[i].width);
        // The upper 16 bits survive. Kind 4 with width 5000 is clamped to 0xFFF and stored as
        // 0xFFF4.
        descriptors[i] = (descriptors[i] & 0xFFFF0000u) | kind | width << 4;
    }
    // Only the kind is cleared; the old width stays in the word, so 0x1E5 becomes 0x1E0.
    for (size_t i = n; i < kColumnDescriptors; ++i)
        descriptors[i] &= ~0xFu;
    return n;
}

bool IsHandheldEdition(std::wstring_view deviceName)
{
    static constexpr std::wstring_view kEdition = L"N_HH_OSTREL";
    if (deviceName.size() < kEdition.size())
        return false;
    for (size_t i = 0; i < kEdition.size(); ++i) {
        // Only the device's character is raised, so kEdition has to stay in capitals.
        if (std::towupper(deviceName[i]) != kEdition[i])
            return false;
    }
    return true;
}

bool IsDesktop(std::wstring_view deviceName)
{
    static constexpr std::wstring_view kDesktop = L"Windows PC";
    // Unlike the prefix test above, the length must match exactly; this also keeps the indexing
    // below in range.
    if (deviceName.size() != kDesktop.size())
        return false;
    for (size_t i = 0; i < kDesktop.size(); ++i) {
        if (std::towupper(deviceName[i]) != std::towupper(kDesktop[i]))
            return false;
    }
    return true;
}
