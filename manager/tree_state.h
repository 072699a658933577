// The text in which the manager trees store their folder state ("MMan", "TMan", "PMan"),
// the disk-space labels of root folders, and applying a stored state to catalogue items.
//
// Grammar: a sequence of folder entries, then an optional position tail. An entry is the
// folder's label, ";", a visibility digit, an expanded digit, and optionally "(" the
// entries of its sub-folders ")". The tail is the labels of the path to the tree's first
// visible node, each preceded by "|". Example: C:;11(Tours;00)|C:
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Catalogue;

struct TreeStateEntry {
    std::wstring label;
    bool visible = true;   // the folder's box is ticked
    bool expanded = false;
    std::vector<TreeStateEntry> children;
};

struct TreeState {
    std::vector<TreeStateEntry> entries;
    std::vector<std::wstring> positionTail;  // labels from a root down to the first visible node
};

// Reads a stored state. Malformed text ends the parse where it stops making sense: what was
// read before stays, nothing is made up.
TreeState ParseTreeState(const std::wstring &text);
std::wstring FormatTreeState(const TreeState &state);

// A label without its disk-space part: a root drive keeps its colon ("C:  (1.0GB/..." reads
// "C:"), any other label loses everything from ": (" on.
std::wstring StripDiskSpace(const std::wstring &label);

// The label of a root folder with the used and total space of its disk.
std::wstring DiskSpaceLabel(const std::wstring &label, bool spaceKnown, uint64_t totalBytes,
                            uint64_t freeBytes);

// The root label of a path as the tree shows it: a drive ("C:"), or "\" and the first
// component; empty for a path without a folder.
std::wstring RootLabelOf(const std::wstring &path);

// Hides every item of the type (0 maps, 1 tours, 2 cache lists) below a folder whose
// visibility digit is 0, without touching its default visibility. Paths compare as Windows
// compares file names.
void ApplyTreeState(Catalogue &catalogue, const std::wstring &text, int itemType);
