/*
 * Cuts a list line at its first whitespace character; hasSeparator tells beforehand whether that
 * would be fatal.
 */
#include "app/list_line.h"

#include <cstdint>

#include "text/apstring.h"
#include "text/text_mode.h"

void splitListLine(const apstring& line, apstring& folder, apstring& name, FatalLineEnd end) {
    std::int32_t k = 0;
    while (k < line.length() && !isWhitespace(line.at(k))) ++k;
    // An empty line is fatal too; a leading space is not: k stays 0 and folder becomes empty.
    if (k == line.length()) {
        end(k, line);
        return;
    }
    folder = line.substring(0, k);
    name = line.substring(k + 1, line.length() - k);
}

bool hasSeparator(const apstring& line) {
    for (std::int32_t k = 0; k < line.length(); ++k)
        if (isWhitespace(line.at(k))) return true;
    return false;
}
