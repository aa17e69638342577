#include "export/problems.h"

#include <cstdio>

#include "text/apstring.h"
#include "text/encoding.h"

std::string problemLine(std::string_view message) {
    std::string line = "brannoway: ";
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
            continue;
        }
        switch (c) {
        case '\a': line += "\\a"; break;
        case '\b': line += "\\b"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\v': line += "\\v"; break;
        case '\f': line += "\\f"; break;
        case '\r': line += "\\r"; break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            line += "\\x";
            line += hex[byte >> 4];
            line += hex[byte & 0xf];
        }
        }
    }
    line += '\n';
    return line;
}

namespace {

void writeProblemLines(const std::string& lines) {
    std::fflush(stdout);
    showText(stderr, lines.data(), lines.size());
    std::fflush(stderr);
}

}  // namespace

void reportProblem(std::string_view message) { writeProblemLines(problemLine(message)); }

void Problems::add(const char* what, const apstring& path, const std::string& reason) {
    std::string message = what;
    message += " \"";
    message.append(path.text(), static_cast<std::size_t>(path.length()));
    message += "\": ";
    message += reason;
    lines_ += problemLine(message);
}

void Problems::print() const {
    if (!lines_.empty()) writeProblemLines(lines_);
}
