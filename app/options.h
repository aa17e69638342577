#pragma once
// What the command line asks of a run: the DATA folder to use and whether
// the run is a batch run, or help, the version, or nothing at all because
// it could not be understood.

#include <string>
#include <vector>

#include "text/apstring.h"

class System;

struct Options {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    apstring dataRoot;  // for run: ends in a separator
    bool batch = false;  // for run: the list only, no dialogue, no key read
    bool dataRootBuiltIn = false;  // for run: neither option nor environment named it
    std::string problem;  // for usageError: what was wrong, in one line
    std::string hint;  // for usageError: a line on what to write instead, or empty

    // Sets the hint.
    Options& withHint(std::string line);
};

// The option --data-root DIR (or --data-root=DIR; the last one given)
// wins over the environment's value (nullptr when it is not set), which
// wins over the built-in one; each value as folderOfOption and
// folderOfEnvironment of system take it. --batch asks for a batch run. --help, -h
// (and the platform's own switch) and --version end the reading at once,
// the first one wins; "--" ends the options, and must be the last
// argument; anything else is a usage error. An unknown argument right
// after a --data-root value has a hint: to quote the folder, shown as the
// value and the words after it up to the next option.
Options readOptions(const std::vector<std::string>& arguments, const std::string* environmentRoot,
                    const char* builtInRoot, System& system);

// A folder as given, ending in a separator: it gets a backslash, or a
// slash when it holds slashes and no backslash.
apstring withSeparator(const std::string& folder);

// The text that --help prints.
std::string usageText(const char* builtInRoot);

// A built-in DATA folder below this one is looked for below Program Files
// (x86) too.
constexpr char programFilesPrefix[] = "C:\\Program Files\\";

// The name of the environment variable that names the DATA folder.
constexpr char dataRootVariable[] = "BRANNOWAY_DATA_ROOT";
