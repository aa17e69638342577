#include "export/problems.h"

#include "text/apstring.h"
#include "text/console_output.h"

void Problems::add(const char* what, const apstring& path, const std::string& reason) {
    std::string message = what;
    message += " \"";
    message += path.view();
    message += "\": ";
    message += reason;
    lines_ += problemLine(message);
}

void Problems::print(ConsoleOutput& console) const { console.problemLines(lines_); }
