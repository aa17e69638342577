#include "export/problems.h"

#include <cstdio>

#include "text/apstring.h"
#include "text/encoding.h"

void Problems::add(const char* what, const apstring& path, const std::string& reason) {
    lines_ += "brannoway: ";
    lines_ += what;
    lines_ += " \"";
    lines_.append(path.text(), static_cast<std::size_t>(path.length()));
    lines_ += "\": ";
    lines_ += reason;
    lines_ += '\n';
}

void Problems::print() const {
    if (lines_.empty()) return;
    std::fflush(stdout);
    showText(stderr, lines_.data(), lines_.size());
    std::fflush(stderr);
}
