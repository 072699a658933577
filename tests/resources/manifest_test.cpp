/*
 * Checks that the test program carries a manifest and that Windows acts on it. One test searches
 * the embedded text for required fragments; the other loads comctl32.dll and judges by its path
 * which copy the loader chose.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace {

std::string Manifest()
{
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!found)
        return {};
    HGLOBAL data = LoadResource(self, found);
    // Resource data has no terminating zero, so the length must be passed explicitly.
    return std::string(static_cast<const char *>(LockResource(data)), SizeofResource(self, found));
}

TEST(Manifest, AsksForCommonControls6SystemDpiAwarenessAndWindows7To11)
{
    const std::string m = Manifest();
    ASSERT_FALSE(m.empty()) << "no manifest resource 1";
    const char *wanted[] = {
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    // The search is literal: other spacing or attribute order in the manifest fails even where the
    // XML means the same.
    for (const char *w : wanted)
        EXPECT_NE(m.find(w), std::string::npos) << w;
}

TEST(Manifest, TheCommonControlsComeFromTheSideBySideAssembly)
{
    // Without the manifest the loader takes system32's comctl32 (the version 5 controls).
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(comctl, path, MAX_PATH);
    std::wstring lower(path);
    // The case of the path is not fixed, so it is lowered before the search.
    for (wchar_t &c : lower)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << std::string(lower.begin(), lower.end());
    EXPECT_NE(lower.find(L"common-controls"), std::wstring::npos);
    FreeLibrary(comctl);
}

}  // namespace
