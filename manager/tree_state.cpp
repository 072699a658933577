/*
 * Reads the stored folder text into nested entries, writes such entries back, and hides catalogue
 * items by them. ApplyTreeState parses the text, then walks the entries with a growing path prefix
 * and hides the items below each unticked folder. A parse failure is not reported to the caller,
 * who gets the entries read so far. DiskSpaceLabel and StripDiskSpace are a pair: the first writes
 * the ":" and "(" spacing by which the second finds its cut.
 */
#include "manager/tree_state.h"

#include <cwchar>

#include "geo/catalogue.h"
#include "geo/catalogue_path.h"

namespace {

// Entries calls itself for each nested "(", so this bounds the stack a stored text can use.
constexpr int kMaxDepth = 64;

// `at` is the next unread character. Once `failed` is set, each level stops reading and hands up
// what it holds. The text is held by reference and must outlive the parser.
struct Parser {
    const std::wstring &text;
    size_t at = 0;
    bool failed = false;

    bool End() const { return at >= text.size(); }
    wchar_t Peek() const { return End() ? L'\0' : text[at]; }

    // Entries until ")" (inside a folder) or "|" / the end (at the top).
    void Entries(std::vector<TreeStateEntry> &out, int depth)
    {
        while (!failed && !End()) {
            wchar_t c = Peek();
            if (c == L')' || c == L'|')
                return;
            TreeStateEntry entry;
            // The label runs to the next ";", so brackets inside it are plain text. Both digits
            // must follow: in "C:;11" the ";" is at 2 and the last digit at 4, below the size of
            // 5.
            size_t semi = text.find(L';', at);
            if (semi == std::wstring::npos || semi + 2 >= text.size()) {
                failed = true;
                return;
            }
            entry.label = text.substr(at, semi - at);
            wchar_t v = text[semi + 1], e = text[semi + 2];
            if ((v != L'0' && v != L'1') || (e != L'0' && e != L'1')) {
                failed = true;
                return;
            }
            entry.visible = v == L'1';
            entry.expanded = e == L'1';
            at = semi + 3;
            if (Peek() == L'(') {
                ++at;
                if (depth >= kMaxDepth) {
                    failed = true;
                    return;
                }
                Entries(entry.children, depth + 1);
                // A folder without its ")" still keeps the children read: "C:;11(Tours;00" gives
                // C: holding Tours.
                if (Peek() != L')') {
                    failed = true;
                    out.push_back(std::move(entry));
                    return;
                }
                ++at;
            }
            out.push_back(std::move(entry));
        }
    }
};

void FormatEntries(const std::vector<TreeStateEntry> &entries, std::wstring &out)
{
    for (const TreeStateEntry &e : entries) {
        out += e.label;
        out += L';';
        out += e.visible ? L'1' : L'0';
        out += e.expanded ? L'1' : L'0';
        if (!e.children.empty()) {
            out += L'(';
            FormatEntries(e.children, out);
            out += L')';
        }
    }
}


// The prefix grows from "C:\" to "C:\Tours\" to match item paths. Visible folders are descended
// into too, since a sub-folder may be hidden alone; a visible one below a hidden folder does not
// bring its items back.
void HideBelow(Catalogue &catalogue, int list, const std::vector<TreeStateEntry> &entries,
               const std::wstring &prefix)
{
    for (const TreeStateEntry &e : entries) {
        std::wstring folder = prefix + e.label + L"\\";
        if (!e.visible)
            for (MAP *item = catalogue.heads[list]; item; item = item->next)
                if (path::IsInsideFolder(item->path, folder))
                    item->SetVisible(false, false);
        HideBelow(catalogue, list, e.children, folder);
    }
}

// `withSeparator` must be true exactly when the formats begin with %c, as it decides the arguments
// passed. Fractions are cut, not rounded: 1610612736 bytes are 1536 MB, so they read "1.50GB".
std::wstring Amount(const wchar_t *megabytes, const wchar_t *gigabytes, const std::wstring &head,
                    uint64_t bytes, wchar_t separator, bool withSeparator)
{
    constexpr uint64_t kMb = 1ull << 20, kGb = 1ull << 30;
    wchar_t buffer[64];
    (void)head;
    if (bytes / kMb < 1024) {
        if (withSeparator)
            swprintf(buffer, 64, megabytes, separator, static_cast<long long>(bytes / kMb));
        else
            swprintf(buffer, 64, megabytes, static_cast<long long>(bytes / kMb));
    } else {
        long long whole = static_cast<long long>(bytes / kGb);
        long long hundredths = static_cast<long long>((bytes % kGb) * 100 / kGb);
        if (withSeparator)
            swprintf(buffer, 64, gigabytes, separator, whole, hundredths);
        else
            swprintf(buffer, 64, gigabytes, whole, hundredths);
    }
    return buffer;
}

}  // namespace

TreeState ParseTreeState(const std::wstring &text)
{
    TreeState state;
    Parser parser{text};
    parser.Entries(state.entries, 0);
    // After a failure `at` may stand inside an entry, so no tail is read from there.
    if (parser.failed)
        return state;
    // The position tail: "|label|label...".
    while (parser.Peek() == L'|') {
        size_t start = parser.at + 1;
        size_t next = text.find(L'|', start);
        if (next == std::wstring::npos)
            next = text.size();
        state.positionTail.push_back(text.substr(start, next - start));
        parser.at = next;
    }
    return state;
}

std::wstring FormatTreeState(const TreeState &state)
{
    std::wstring out;
    FormatEntries(state.entries, out);
    for (const std::wstring &label : state.positionTail) {
        out += L'|';
        out += label;
    }
    return out;
}

std::wstring StripDiskSpace(const std::wstring &label)
{
    // Two spaces mark a drive, one space any other root; the earlier match decides.
    size_t drive = label.find(L":  (");
    size_t other = label.find(L": (");
    if (drive != std::wstring::npos && (other == std::wstring::npos || drive <= other))
        return label.substr(0, drive + 1);
    if (other != std::wstring::npos)
        return label.substr(0, other);
    return label;
}

std::wstring DiskSpaceLabel(const std::wstring &label, bool spaceKnown, uint64_t totalBytes,
                            uint64_t freeBytes)
{
    const bool drive = !label.empty() && label.back() == L':';
    if (!spaceKnown)
        return label + (drive ? L"  (-/-MB)" : L": (-/-MB)");
    // A drive label already ends in its colon, so a space is added instead. "C:" with 2 GB in
    // total and 1.5 GB free reads "C:  (512MB/2.00GB)".
    const wchar_t separator = drive ? L' ' : L':';
    // More free than total would wrap the unsigned difference, so it counts as nothing used.
    const uint64_t used = totalBytes > freeBytes ? totalBytes - freeBytes : 0;
    std::wstring text = label + Amount(L"%c (%lldMB/", L"%c (%lld.%2.2lldGB/", label, used, separator, true);
    text += Amount(L"%lldMB)", L"%lld.%2.2lldGB)", label, totalBytes, separator, false);
    return text;
}

std::wstring RootLabelOf(const std::wstring &path)
{
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 2);
    // "\Storage\a.tur" and "Storage\a.tur" both give "\Storage".
    size_t start = !path.empty() && path[0] == L'\\' ? 1 : 0;
    size_t cut = path.find(L'\\', start);
    if (cut == std::wstring::npos)
        return {};
    return L"\\" + path.substr(start, cut - start);
}

void ApplyTreeState(Catalogue &catalogue, const std::wstring &text, int itemType)
{
    int list = CatalogueListOf(itemType);
    if (list < 0 || text.empty())
        return;
    const TreeState state = ParseTreeState(text);
    // A root label is the leading part of the item paths as written ("C:" or "\Storage").
    HideBelow(catalogue, list, state.entries, L"");
}
