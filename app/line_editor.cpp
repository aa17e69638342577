#include "app/line_editor.h"

#include "app/keycodes.h"

namespace {

constexpr char rubOut[] = "\b \b";

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Takes back the last character (all bytes of a UTF-8 one, which the
// terminal shows as one) and returns what erases it on the screen.
std::string eraseOne(std::string& line) {
    if (line.empty()) return "";
    while (line.size() > 1 && isContinuationByte(line.back())) line.pop_back();
    line.pop_back();
    return rubOut;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string applyKey(LineEdit& edit, int key, const EditingCharacters& characters) {
    if (edit.done || (key & twoCodes)) return "";
    std::string& line = edit.line;
    std::string echo;
    // The terminal's output processing shows a line feed as a new line.
    if (key == '\r' || key == '\n') {
        edit.done = true;
        return "\n";
    }
    if (key == 0x1A) {  // Ctrl-Z: the end of the input, as in text mode
        edit.done = edit.inputEnded = true;
        return "\n";
    }
    if (key == characters.endOfFile) {
        if (line.empty()) edit.done = edit.inputEnded = true;
        return "";
    }
    if (key == 8 || key == 127) return eraseOne(line);
    if (key == characters.kill) {
        while (!line.empty()) echo += eraseOne(line);
        return echo;
    }
    if (key == characters.wordErase) {
        while (!line.empty() && isBlank(line.back())) echo += eraseOne(line);
        while (!line.empty() && !isBlank(line.back())) echo += eraseOne(line);
        return echo;
    }
    if (key < 32 && key != '\t') return "";  // other control characters
    line += static_cast<char>(key);
    return std::string(1, static_cast<char>(key));
}
