// The manager tree's file commands on a list (named by its file) or a folder (its canonical
// path). Each takes what it needs before any modal loop and looks the list up again after
// one. They never destroy what the user did not choose: a folder that is a link goes as a
// link, the tour being recorded is never deleted (a folder delete keeps it and says so), and
// a list a running import writes, or a folder above it, is refused until the import ends.
#pragma once

#include <windows.h>

#include <string>

void RenameList(HWND owner, const std::wstring &listPath);
void DeleteList(const std::wstring &listPath);
void MoveList(HWND owner, const std::wstring &listPath);
void ExportList(HWND owner, const std::wstring &listPath);

// Roots of the tree (a drive, a share, "\first") are neither renamed nor deleted.
void RenameFolder(HWND owner, const std::wstring &folder, const std::wstring &label);
void DeleteFolder(HWND owner, const std::wstring &folder);
void MoveFolder(HWND owner, const std::wstring &folder);
void ExportFolder(HWND owner, const std::wstring &folder);
