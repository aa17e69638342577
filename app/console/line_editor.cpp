#include "app/console/line_editor.h"

#include <utility>

#include "text/text_mode.h"

namespace {

constexpr int tabStop = 8;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The cursor's place: columns from the start of the first row.
int place(const LineEdit& edit) { return edit.startColumn + edit.cursor; }

// After a character in a row's last column, the terminal holds the cursor
// there until the next character (or wraps at once, on some). A space and
// a Backspace put it at the start of the next row on either kind. That is
// done once the character is complete: before the next one, or an erase.
void settleAtRowEnd(LineEdit& edit, std::string& echo) {
    if (!edit.rowFilled) return;
    echo += " \b";
    edit.rowFilled = false;
}

bool atRowStart(const LineEdit& edit) { return edit.width > 0 && place(edit) > 0 && place(edit) % edit.width == 0; }

// Takes one column back from the screen. At the start of a row, the
// column is the last one of the row above.
void eraseColumn(LineEdit& edit, std::string& echo) {
    settleAtRowEnd(edit, echo);
    if (atRowStart(edit)) {
        echo += "\x1b[A\x1b[" + std::to_string(edit.width) + "G\x1b[K";
    } else {
        echo += "\b \b";
    }
    --edit.cursor;
}

// Takes back the last character (all bytes of a UTF-8 one, which such a
// terminal shows as one) and what shows of it on the screen.
void eraseOne(LineEdit& edit, std::string& echo) {
    std::string& line = edit.line;
    if (line.empty()) return;
    int shown = 0;
    if (edit.utf8) {
        while (line.size() > 1 && isContinuationByte(line.back())) {
            shown += edit.columns.back();
            line.pop_back();
            edit.columns.pop_back();
        }
    }
    shown += edit.columns.back();
    line.pop_back();
    edit.columns.pop_back();
    for (; shown > 0; --shown) eraseColumn(edit, echo);
}

// Adds a byte to the line and shows it.
void typeByte(LineEdit& edit, char c, std::string& echo) {
    int shown = 1;
    if (c == '\t') {
        settleAtRowEnd(edit, echo);
        const int column = edit.width > 0 ? place(edit) % edit.width : place(edit);
        shown = tabStop - column % tabStop;
        if (edit.width > 0 && column + shown > edit.width) shown = edit.width - column;
        echo.append(static_cast<std::size_t>(shown), ' ');
    } else {
        if (edit.utf8 && isContinuationByte(c)) {
            shown = 0;
        } else {
            settleAtRowEnd(edit, echo);
        }
        echo += c;
    }
    edit.line += c;
    edit.columns.push_back(shown);
    edit.cursor += shown;
    if (shown > 0 && atRowStart(edit)) edit.rowFilled = true;
}

}  // namespace

std::string redrawLine(LineEdit& edit, std::string_view prompt) {
    std::string echo = "\r\x1b[K";
    echo += prompt;
    const std::string line = std::move(edit.line);
    edit.line.clear();
    edit.columns.clear();
    edit.cursor = 0;
    edit.rowFilled = false;
    for (const char c : line) typeByte(edit, c, echo);
    return echo;
}

std::string applyKey(LineEdit& edit, Key key, const EditingCharacters& characters) {
    if (edit.done || !key.isCharacter()) return "";
    const int c = key.code();
    std::string& line = edit.line;
    std::string echo;
    // The terminal's output processing shows a line feed as a new line.
    if (c == '\r' || c == '\n') {
        edit.done = true;
        return "\n";
    }
    if (c == endOfTextByte) {  // Ctrl-Z: the end of the input, as in text mode
        edit.done = edit.inputEnded = true;
        return "\n";
    }
    if (c == characters.endOfFile) {
        if (line.empty()) edit.done = edit.inputEnded = true;
        return "";
    }
    if (c == 8 || c == 127) {
        eraseOne(edit, echo);
        return echo;
    }
    if (c == characters.kill) {
        while (!line.empty()) eraseOne(edit, echo);
        return echo;
    }
    if (c == characters.wordErase) {
        while (!line.empty() && isBlank(line.back())) eraseOne(edit, echo);
        while (!line.empty() && !isBlank(line.back())) eraseOne(edit, echo);
        return echo;
    }
    if (c < 32 && c != '\t') return "";  // other control characters
    typeByte(edit, static_cast<char>(c), echo);
    return echo;
}
