/*
 * Keeps the visits file on disk: it finds the path, appends lines, and answers which caches were
 * found. LogFieldNote formats a visit and hands it to AppendFieldNoteLine, which either completes
 * the write or cuts the file back. FoundCaches parses the file through ReadWholeFile and
 * FoundCacheCodes and keeps the result in one memo for the process. An append does not touch the
 * memo; the file's changed size or write time makes the next FoundCaches call read it again.
 */
#include "tours/field_notes_file.h"

#include <vector>

#include "base/app_state.h"

namespace {

// The path, size and write time say which state of the file the codes came from. The initial size
// ~0 matches no real file, so an empty memo is not taken for a valid one.
struct FoundCacheMemo {
    std::wstring path;
    ULONGLONG size = ~0ull;
    FILETIME written = {};
    std::set<std::wstring> codes;
};

FoundCacheMemo &Memo()
{
    static FoundCacheMemo memo;
    return memo;
}

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

bool ReadWholeFile(const std::wstring &path, std::string &out)
{
    FileHandle file;
    // Sharing for writing is needed to open the file while AppendFieldNoteLine holds its write
    // handle.
    file.h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    // The limit of 64 MiB also keeps the size within the DWORD that ReadFile takes. An empty file
    // is a success with no bytes.
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart > (64ll << 20))
        return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!out.empty() && (!ReadFile(file.h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) ||
                         got != out.size()))
        return false;
    return true;
}

}  // namespace

std::wstring FieldNotesPath()
{
    const AppConfig &config = GetAppConfig();
    if (config.folderCount <= 0 || config.folders[0].empty())
        return {};
    std::wstring path = config.folders[0];
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    return path + kFieldNotesFileName;
}

FieldNoteTime FieldNoteTimeFromLocal(const SYSTEMTIME &local, const TIME_ZONE_INFORMATION *zone)
{
    SYSTEMTIME utc = local;
    if (!TzSpecificLocalTimeToSystemTime(zone, &local, &utc))
        utc = local;
    return FieldNoteTime{utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute};
}

FieldNoteTime FieldNoteTimeNow()
{
    SYSTEMTIME utc = {};
    GetSystemTime(&utc);
    return FieldNoteTime{utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute};
}

bool AppendFieldNoteLine(const std::wstring &path, const std::wstring &line)
{
    if (path.empty())
        return false;
    FileHandle file;
    // Other writers are shut out while the handle is open, so the size read below stays valid both
    // for the byte-order mark and for cutting back.
    file.h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.h, &size))
        return false;
    // Size 0 covers a file just created and one left empty by a failed first write; both get the
    // mark.
    const std::string bytes = EncodeUtf16Le(line, size.QuadPart == 0);
    LARGE_INTEGER end = {};
    if (!SetFilePointerEx(file.h, end, nullptr, FILE_END))
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (ok && written == bytes.size() && FlushFileBuffers(file.h))
        return true;
    // Never leave half a visit behind.
    SetFilePointerEx(file.h, size, nullptr, FILE_BEGIN);
    // The file ends at the current pointer, so the pointer has to be moved to the old size first.
    SetEndOfFile(file.h);
    return false;
}

bool LogFieldNote(const std::wstring &name, FieldNoteKind kind, const std::wstring &text, const FieldNoteTime &utc)
{
    const std::wstring code = FieldNoteCacheCode(name);
    // A line with an empty code would be skipped by FoundCacheCodes, so nothing is written.
    if (code.empty())
        return false;
    return AppendFieldNoteLine(FieldNotesPath(), FormatFieldNoteLine(code, utc, kind, text));
}

// The returned reference is to the memo itself: a later call or ResetFoundCaches can change the
// set behind it.
const std::set<std::wstring> &FoundCaches()
{
    FoundCacheMemo &memo = Memo();
    const std::wstring path = FieldNotesPath();
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        memo.path = path;
        memo.size = ~0ull;
        memo.codes.clear();
        return memo.codes;
    }
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (path == memo.path && size == memo.size && CompareFileTime(&data.ftLastWriteTime, &memo.written) == 0)
        return memo.codes;
    std::string bytes;
    // The size and time were taken before this read. If the file grows in between, the memo keeps
    // the older values and the next call reads again.
    memo.codes = ReadWholeFile(path, bytes) ? FoundCacheCodes(bytes) : std::set<std::wstring>();
    memo.path = path;
    memo.size = size;
    memo.written = data.ftLastWriteTime;
    return memo.codes;
}

void ResetFoundCaches()
{
    Memo() = FoundCacheMemo();
}

bool ExportFieldNotes(const std::wstring &target)
{
    const std::wstring path = FieldNotesPath();
    return !path.empty() && !target.empty() && CopyFileW(path.c_str(), target.c_str(), FALSE);
}

bool ClearFieldNotes()
{
    const std::wstring path = FieldNotesPath();
    if (path.empty())
        return false;
    // The memo is dropped before the deletion, so GetLastError still reports the result of
    // DeleteFileW.
    ResetFoundCaches();
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}
