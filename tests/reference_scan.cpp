/*
 * Reads the input line by line and writes out what follows "nickname = " on the lines that begin
 * with exactly those bytes.
 */
#include "reference_scan.h"

#include <cstring>

#include "text/apstring.h"
#include "streams/textstream.h"

void scanNicknamesByLine(TextStream& input, TextWriter& output) {
    static constexpr char prefix[] = "nickname = ";
    constexpr std::int32_t prefixLength = sizeof prefix - 1;
    apstring line;
    while (!input.atEnd() && !input.failed()) {
        readLine(input, line);
        // The length test comes first so memcmp stays inside the line; a line of just the 11
        // prefix bytes gives an empty output line.
        if (line.length() >= prefixLength && std::memcmp(line.text(), prefix, prefixLength) == 0) {
            output.write(line.text() + prefixLength, static_cast<std::size_t>(line.length() - prefixLength));
            output.endLine();
        }
    }
}
