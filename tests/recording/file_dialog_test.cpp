// The filter texts of the string table become the zero-separated lists of the common dialogs.
#include <gtest/gtest.h>

#include "base/file_dialog.h"

namespace {

// A literal with its embedded zeros.
template <size_t N>
std::wstring Z(const wchar_t (&text)[N])
{
    return std::wstring(text, N - 1);
}

TEST(FileDialog, FilterTextBecomesZeroSeparatedList)
{
    struct Row {
        const wchar_t *text;
        std::wstring expected;
    } rows[] = {
        {L"TOUR Files\n*.tur\n\n", Z(L"TOUR Files\0*.tur\0\0")},
        {L"TOUR Files\n*.tur", Z(L"TOUR Files\0*.tur\0\0")},
        {L"GPX|*.gpx|All|*.*|", Z(L"GPX\0*.gpx\0All\0*.*\0\0")},
        {L"", Z(L"\0\0")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.expected, ui::DialogFilter(r.text));
}

TEST(FileDialog, HookAnswersInsteadOfTheDialog)
{
    ui::SetFileDialogHook([](const ui::FileDialogRequest &r) {
        return r.save ? std::vector<std::wstring>{L"C:\\x\\" + r.fileName} : std::vector<std::wstring>{};
    });
    EXPECT_EQ(L"C:\\x\\new.TUR", ui::ChooseSaveFile(nullptr, L"New", L"TOUR Files\n*.tur\n\n", L"new.TUR"));
    ui::FileDialogRequest open;
    EXPECT_TRUE(ui::ShowFileDialog(open).empty());
    ui::SetFileDialogHook({});
}

}  // namespace
