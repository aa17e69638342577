#pragma once
// What went wrong during one export. The lines are held back until the
// export's console line is finished, then shown as problem lines.

#include <string>

class apstring;
class Messages;
class SystemPath;

class Problems {
public:
    // Adds `brannoway: <what> "<path>": <reason>`.
    void add(const char* what, const apstring& path, const std::string& reason);
    void add(const char* what, const SystemPath& path, const std::string& reason);
    // Adds `brannoway: <message>`.
    void add(const std::string& message);
    bool any() const { return !lines_.empty(); }
    void print(Messages& messages) const;

private:
    std::string lines_;
};
