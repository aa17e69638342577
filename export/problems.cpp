/*
 * Turns each failure into a finished line at once and appends it to one string, which print passes
 * on whole, in the order added.
 */
#include "export/problems.h"

#include "text/apstring.h"
#include "streams/messages.h"
#include "system/system_path.h"

void Problems::add(const char* what, const apstring& path, const std::string& reason) {
    std::string message = what;
    message += " \"";
    message += path.view();
    message += "\": ";
    message += reason;
    lines_ += problemLine(message);
}

void Problems::add(const std::string& message) { lines_ += problemLine(message); }

// The lines are kept, so a second call passes them on again.
void Problems::print(Messages& messages) const { messages.problemLines(lines_); }

void Problems::add(const char* what, const SystemPath& path, const std::string& reason) {
    add(what, path.shown(), reason);
}
