#include "export/output_place.h"

#include <string>

#include "text/apstring.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Names Windows takes for a device in any folder, whatever follows: it
// cuts the name at a colon and at its first dot, drops the spaces left at
// the end, and ignores case, so "con.txt", "NuL:x", "nul :" and "aux. .ini"
// all name devices. The ports are numbered 0 to 9 and with the superscript
// digits one to three (UTF-8 here, like every name the program holds).
bool isDeviceName(std::string part) {
    part = part.substr(0, part.find(':'));
    part = part.substr(0, part.find('.'));
    while (!part.empty() && part.back() == ' ') part.pop_back();
    for (char& c : part) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL" || part == "CONIN$" || part == "CONOUT$")
        return true;
    if (part.compare(0, 3, "COM") != 0 && part.compare(0, 3, "LPT") != 0) return false;
    const std::string number = part.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// "..", and what Windows trims to it: dots and spaces only, two dots or more.
bool isParentStep(const std::string& part) {
    return part.find_first_not_of(". ") == std::string::npos && part.find("..") != std::string::npos;
}

}  // namespace

OutputPlace placeOfOutput(const apstring& path) {
    const std::string text(path.text(), static_cast<std::size_t>(path.length()));
    // Rooted ("\x", UNC "\\server") or on a drive ("C:x", "C:\x").
    if (!text.empty() && isSeparator(text[0])) return OutputPlace::outside;
    if (text.size() >= 2 && text[1] == ':') return OutputPlace::outside;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string part = text.substr(start, end - start);
        if (isParentStep(part)) return OutputPlace::outside;
        if (isDeviceName(part)) return OutputPlace::device;
        if (end == text.size()) return OutputPlace::inside;
        start = end + 1;
    }
}

bool namesDevice(const apstring& path) {
    const std::string text(path.text(), static_cast<std::size_t>(path.length()));
    const std::size_t separator = text.find_last_of("\\/");
    return isDeviceName(separator == std::string::npos ? text : text.substr(separator + 1));
}
