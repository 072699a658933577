// Path helpers used with catalogue items (folder separator '\').
#pragma once

#include <string>

namespace path {

// Text after the last '\' (the whole text when there is none).
std::wstring FileName(const std::wstring &p);
// File name, additionally cut at its last '.'.
std::wstring FileStem(const std::wstring &p);
// The path cut at the last '.' of its file name.
std::wstring WithoutExtension(const std::wstring &p);
// Position of the last '\' or '/', or -1.
int FolderCut(const std::wstring &p);
// The folder including its trailing separator ("" when the path has none).
std::wstring FolderOf(const std::wstring &p);
// True when the text after the last '.' equals ext (without regard to case), or ext is "*".
bool HasExtension(const std::wstring &p, const std::wstring &ext);
// Case-insensitive comparison of names and paths, as Windows compares file names (ordinal,
// every letter that has a case).
bool SameText(const std::wstring &a, const std::wstring &b);
// Whether a typed name may become a file name: not empty, no separators, no "..", none of
// the characters Windows forbids in names, no controls, no trailing dot or blank.
bool IsValidFileName(const std::wstring &name);

// A folder as the manager keeps it: '\' separators, no "." or ".." parts (a ".." never climbs
// above the root), no trailing separator except on a drive root ("C:\"). Roots: a drive
// ("C:" alone stands for its root), a UNC share ("\\server\share", kept whole), or "\" of
// the current drive. A path without a root is taken against the current folder; a text that
// cannot be a path (a ':' elsewhere than after a drive letter) is returned as it is.
std::wstring CanonicalFolder(const std::wstring &folder);
// The root part of a canonical path: "C:\", "\\server\share" or "\" ("" without one).
std::wstring RootOf(const std::wstring &canonical);
// `folder` and `name` joined by one separator.
std::wstring JoinPath(const std::wstring &folder, const std::wstring &name);
// Whether `p` lies inside `folder` (below it, not the folder itself), names compared as
// Windows compares them.
bool IsInsideFolder(const std::wstring &p, const std::wstring &folder);

}  // namespace path
