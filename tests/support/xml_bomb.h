// An entity-expansion bomb: twelve levels of ten references each, about 16 * 10^12
// characters once expanded. A parser must refuse it instead of expanding it.
#pragma once

#include <string>

// The document type `root` with the bomb's entities, then `document`, which uses "&a12;".
inline std::string EntityBomb(const std::string &root, const std::string &document)
{
    std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">\n";
    for (int i = 1; i <= 12; ++i) {
        dtd += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&a" + std::to_string(i - 1) + ";";
        dtd += "\">\n";
    }
    return dtd + "]>\n" + document;
}
