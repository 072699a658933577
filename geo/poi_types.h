// The fixed table of point-type codes stored in tour files and their symbol names.
// Pure code: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct PointType {
    uint32_t code;
    const char *name;  // 8-bit symbol name
};

// The rows in ascending order of code, each code once.
std::span<const PointType> PointTypes();

// The symbol name of a code, or null when the table has none (4095, the code of a point that
// carries its own symbol name, is not in the table).
const char *TypeName(uint32_t code);

// What writers call the symbol of a code the table does not know: a generic name that GPS
// receivers accept, rather than the first row of the table.
constexpr const char *kDefaultSymbolName = "Waypoint";
