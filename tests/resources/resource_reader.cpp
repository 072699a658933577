/*
 * Reads strings, menus, dialogs and resource names out of a module for the tests to compare.
 * LoadRaw fetches the bytes of one resource; strings and dialogs are then decoded by the bounded
 * Reader, while menus are built by Windows from their template and flattened by WalkMenu. Missing
 * resources give empty results, not errors, so the tests have to check for them.
 */
#include "tests/resources/resource_reader.h"

#include <cstring>
#include <cwctype>

#include "tools/process_windows.h"

namespace res_test {
namespace {

struct Blob {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// The data pointer leads into the module's own memory: nothing is to be freed, and it is valid
// only while the module stays loaded. A missing resource gives a null pointer and size 0.
Blob LoadRaw(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    HRSRC info = FindResourceW(module, name, type);
    if (!info)
        return {};
    HGLOBAL handle = LoadResource(module, info);
    if (!handle)
        return {};
    return {static_cast<const uint8_t *>(LockResource(handle)), SizeofResource(module, info)};
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    // A numeric resource name is a number stored in the pointer itself and must not be read as
    // text. CollectTextName takes the names this one passes over.
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::set<UINT> *>(param)->insert(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

BOOL CALLBACK CollectTextName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    if (!IS_INTRESOURCE(name))
        reinterpret_cast<std::set<std::wstring> *>(param)->insert(name);
    return TRUE;
}

// A bounded reader over a template: every read past the end sets the error flag.
class Reader {
public:
    explicit Reader(Blob blob) : blob_(blob) {}
    bool failed() const { return failed_; }
    uint16_t Word()
    {
        uint16_t v = 0;
        Take(&v, 2);
        return v;
    }
    uint32_t Dword()
    {
        uint32_t v = 0;
        Take(&v, 4);
        return v;
    }
    std::wstring Text()
    {
        std::wstring s;
        for (;;) {
            uint16_t c = Word();
            if (failed_ || c == 0)
                return s;
            s.push_back(static_cast<wchar_t>(c));
        }
    }
    // A name or an ordinal (0xFFFF followed by the number).
    std::wstring NameOrOrdinal()
    {
        uint16_t first = Word();
        if (first == 0)
            return {};
        // For example, the words 0xFFFF 0x0080 become "#0x80", the predefined class number of a
        // button.
        if (first == 0xFFFF) {
            wchar_t buf[16];
            swprintf(buf, 16, L"#0x%X", Word());
            return buf;
        }
        std::wstring s(1, static_cast<wchar_t>(first));
        // The first character has already been consumed by the test above, so it is put in front
        // of the rest.
        return s + Text();
    }
    void Skip(size_t n)
    {
        // Comparing with the remaining bytes avoids an overflow of pos_ + n; pos_ never exceeds
        // the size, so the subtraction can't wrap.
        if (n > blob_.size - pos_) {
            failed_ = true;
            pos_ = blob_.size;
        } else {
            pos_ += n;
        }
    }
    // Counts from the start of the template: position 30 skips 2 bytes, position 32 none.
    void AlignDword() { Skip((4 - pos_ % 4) % 4); }

private:
    void Take(void *out, size_t n)
    {
        if (n > blob_.size - pos_) {
            failed_ = true;
            pos_ = blob_.size;
            return;
        }
        std::memcpy(out, blob_.data + pos_, n);
        pos_ += n;
    }
    Blob blob_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Lists each popup directly before its own entries, which are one level deeper.
void WalkMenu(HMENU menu, int depth, std::vector<MenuEntry> &out)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii))
            continue;
        MenuEntry e;
        e.depth = depth;
        e.popup = mii.hSubMenu != nullptr;
        e.id = e.popup ? 0 : mii.wID;
        e.type = mii.fType;
        // For owner-drawn entries and separators the buffer holds no usable text, so it stays
        // empty.
        if (!(mii.fType & (MFT_OWNERDRAW | MFT_SEPARATOR)))
            e.text = text;
        out.push_back(e);
        if (mii.hSubMenu)
            WalkMenu(mii.hSubMenu, depth + 1, out);
    }
}

}  // namespace

std::map<UINT, std::wstring> ReadStrings(HMODULE module)
{
    std::map<UINT, std::wstring> texts;
    for (UINT block : ResourceIds(module, RT_STRING)) {
        Blob raw = LoadRaw(module, RT_STRING, MAKEINTRESOURCEW(block));
        Reader r(raw);
        for (UINT k = 0; k < 16; ++k) {
            uint16_t len = r.Word();
            std::wstring s;
            for (uint16_t j = 0; j < len && !r.failed(); ++j)
                s.push_back(static_cast<wchar_t>(r.Word()));
            if (r.failed())
                break;
            // Strings are stored in blocks of 16, numbered from 1. Id 40216 is entry 8 of block
            // 2514: 2513 * 16 + 8. Unused places have length 0 and are left out.
            if (!s.empty())
                texts[(block - 1) * 16 + k] = s;
        }
    }
    return texts;
}

std::set<UINT> ResourceIds(HMODULE module, LPCWSTR type)
{
    std::set<UINT> ids;
    EnumResourceNamesW(module, type, CollectName, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

std::set<std::wstring> ResourceTextNames(HMODULE module, LPCWSTR type)
{
    std::set<std::wstring> names;
    EnumResourceNamesW(module, type, CollectTextName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::vector<MenuEntry> ReadMenu(HMODULE module, UINT menuId)
{
    std::vector<MenuEntry> out;
    Blob raw = LoadRaw(module, RT_MENU, MAKEINTRESOURCEW(menuId));
    if (!raw.data)
        return out;
    // Built from the template so that data-file modules work as well as loaded ones.
    HMENU menu = LoadMenuIndirectW(raw.data);
    if (!menu)
        return out;
    WalkMenu(menu, 0, out);
    // This frees the submenus too; the entries hold copies of their texts.
    DestroyMenu(menu);
    return out;
}

DialogTemplate ReadDialog(HMODULE module, UINT dialogId)
{
    DialogTemplate dlg;
    Blob raw = LoadRaw(module, RT_DIALOG, MAKEINTRESOURCEW(dialogId));
    if (!raw.data)
        return dlg;
    Reader r(raw);
    uint16_t version = r.Word();
    uint16_t signature = r.Word();
    // Only extended templates are decoded, which start with these two values; the older format has
    // another layout.
    if (version != 1 || signature != 0xFFFF)
        return dlg;
    r.Dword();  // help id
    r.Dword();  // extended style
    dlg.style = r.Dword();
    uint16_t count = r.Word();
    r.Skip(8);  // x, y, cx, cy
    r.NameOrOrdinal();  // menu
    r.NameOrOrdinal();  // class
    dlg.caption = r.Text();
    if (dlg.style & (DS_SETFONT | DS_SHELLFONT)) {
        r.Skip(6);  // size, weight, italic, charset
        r.Text();
    }
    for (uint16_t i = 0; i < count && !r.failed(); ++i) {
        // Each control starts on a 4-byte boundary, and the texts before it can end off one.
        r.AlignDword();
        DialogControl c;
        r.Dword();  // help id
        r.Dword();  // extended style
        c.style = r.Dword();
        r.Skip(8);
        c.id = r.Dword();
        c.windowClass = r.NameOrOrdinal();
        c.text = r.NameOrOrdinal();
        // Creation data follows its own length in bytes; without skipping it the next control
        // would be read from the wrong place.
        r.Skip(r.Word());
        dlg.controls.push_back(c);
    }
    dlg.valid = !r.failed();
    return dlg;
}

// Returns the printf conversions in order, so "%s: %5.2f%%" gives "%s" and "%5.2f"; a doubled
// percent sign is plain text. A percent sign with no letter after it adds nothing.
std::vector<std::wstring> FormatConversions(const std::wstring &text)
{
    std::vector<std::wstring> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        size_t j = i + 1;
        if (j < text.size() && text[j] == L'%') {
            i = j;
            continue;
        }
        while (j < text.size() && !std::iswalpha(text[j]))
            ++j;  // flags, width, precision
        while (j < text.size() && (text[j] == L'l' || text[j] == L'h' || text[j] == L'I'))
            ++j;  // size prefixes
        if (j < text.size())
            out.push_back(text.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

std::wstring BinFolder()
{
    // The tests run from the bin folder, where the German library is built too.
    return RunningProgramFolder();
}

}  // namespace res_test
