/*
 * Turns the command line, the environment's folder and the built-in one into a single Options
 * value, and builds the help text. readOptions takes the arguments from left to right and returns
 * at the first help, version or error; otherwise it picks the DATA folder once the loop is over. A
 * folder from the option or the environment passes through the system, then through withSeparator.
 * Errors come back as values made by usageError.
 */
#include "app/options.h"

#include <string_view>
#include <utility>

#include "app/usage.h"
#include "system/process.h"
#include "system/system.h"

Options& Options::withHint(std::string line) {
    hint = std::move(line);
    return *this;
}

namespace {

constexpr char dataRootOption[] = "--data-root";
constexpr char batchOption[] = "--batch";

Options usageError(std::string problem) {
    Options options;
    options.action = Options::Action::usageError;
    options.problem = std::move(problem) + " (see brannoway --help)";
    return options;
}

// A single dash makes no option, except in -h: a word such as "-x" counts as part of a split
// folder.
bool looksLikeOption(const std::string& argument) {
    return argument.starts_with("--") || argument == "-h" || isPlatformHelpSwitch(argument);
}

// An unknown argument. A word that is not an option, right after a
// --data-root value, is most likely the rest of a folder with spaces that
// was not quoted, split at each space: the hint shows the folder quoted,
// the value and the words up to the next option joined again.
Options unknownArgument(const std::vector<std::string>& arguments, std::size_t at, bool afterRoot,
                        const std::string& rootValue) {
    Options options = usageError("unknown argument \"" + arguments[at] + "\"");
    if (!afterRoot || looksLikeOption(arguments[at])) return options;
    std::string folder = rootValue;
    // For --data-root C:\My Games\DATA --batch, the value is C:\My and the unknown word
    // Games\DATA, so the hint shows "C:\My Games\DATA". The words are joined by one space, however
    // many stood there.
    for (std::size_t i = at; i < arguments.size() && !looksLikeOption(arguments[i]); ++i) folder += " " + arguments[i];
    return options.withHint("a folder with spaces must be quoted: " + std::string(dataRootOption) + " \"" + folder +
                            "\"");
}

}  // namespace

apstring withSeparator(const std::string& folder) {
    apstring result;
    result.appendChars(folder);
    // An empty folder stays empty: a separator alone would name the root.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return result;
    // C:/Games gets a slash; C:\Games/DATA and a bare DATA get a backslash.
    const bool slashes = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    return result.append(slashes ? '/' : '\\');
}

Options readOptions(const std::vector<std::string>& arguments, const std::string* environmentRoot,
                    const char* builtInRoot, System& system) {
    const std::string* optionRoot = nullptr;
    const std::string prefix = std::string(dataRootOption) + "=";
    // Outlives the loop because optionRoot points to it until the folder is chosen.
    std::string given;
    bool batch = false;
    std::string rootValue;  // the last --data-root value, as given
    bool afterRoot = false;  // whether the argument before this one was that value
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Cleared for each argument, so that only one directly behind a value gets the hint: in
        // --data-root C:\My --batch Games, Games gets none.
        const bool rootBefore = std::exchange(afterRoot, false);
        // Fresh for each argument: a help or version result carries no batch flag or folder read
        // before it.
        Options options;
        if (argument == "--help" || argument == "-h" || isPlatformHelpSwitch(argument)) {
            options.action = Options::Action::help;
            return options;
        }
        if (argument == "--version") {
            options.action = Options::Action::version;
            return options;
        }
        if (argument == batchOption) {
            batch = true;
            continue;
        }
        if (argument == "--") {
            // The end of the options; the program takes no other arguments.
            if (i + 1 < arguments.size()) return usageError("unexpected argument \"" + arguments[i + 1] + "\" after --");
            break;
        }
        if (argument == dataRootOption) {
            if (i + 1 == arguments.size()) return usageError(std::string(dataRootOption) + " needs a folder");
            // The next argument is the value whatever it looks like, even --help; the increment
            // keeps the loop from reading it again.
            rootValue = arguments[++i];
        } else if (argument.compare(0, prefix.size(), prefix) == 0) {
            rootValue = argument.substr(prefix.size());
        } else {
            return unknownArgument(arguments, i, rootBefore, rootValue);
        }
        given = system.folderOfOption(rootValue);
        afterRoot = true;
        // Checked for each value, so an empty one fails even when a later one would replace it.
        if (given.empty()) return usageError(std::string(dataRootOption) + " is empty");
        optionRoot = &given;  // a later one replaces an earlier one
    }

    Options options;
    options.batch = batch;
    if (optionRoot != nullptr) {
        options.dataRoot = withSeparator(*optionRoot);
    } else if (environmentRoot != nullptr) {
        // Looked at only without the option, so an empty variable does not stop a run given
        // --data-root.
        const std::string folder = system.folderOfEnvironment(*environmentRoot);
        if (folder.empty()) return usageError(std::string(dataRootVariable) + " is empty");
        options.dataRoot = withSeparator(folder);
    } else {
        // Taken as it is, without withSeparator: the caller must pass one that ends in a
        // separator.
        options.dataRoot = builtInRoot;
        options.dataRootBuiltIn = true;
    }
    return options;
}

std::string usageText(const char* builtInRoot) {
    std::string text =
        "Usage: brannoway [--batch] [--data-root DIR]\n"
        "\n"
        "Writes the value of every \"nickname = \" line of the game's INI files to a\n"
        ".txt file of the same name in the current folder: first for each folder and\n"
        "name listed in filelist.txt, then for those typed at the console. Binary INI\n"
        "files are turned into text by the converter bini first.\n"
        "\n"
        "Options:\n"
        "  --batch              export the files of filelist.txt and end: no question,\n"
        "                       no typed names, no key read (for scripts)\n"
        "  --data-root DIR, --data-root=DIR\n"
        "                       the game's DATA folder (the last one given counts);\n"
        "                       by default ";
    text += builtInRoot;
    text += "\n";
    if (std::string_view(builtInRoot).starts_with(programFilesPrefix))
        text += "                       or the same below Program Files (x86)\n";
    // Asking the function that readOptions uses keeps the help in step with the switches accepted.
    text += isPlatformHelpSwitch("/?") ? "  -h, --help, /?       show this help and exit\n"
                                       : "  -h, --help           show this help and exit\n";
    text +=
        "  --version            show the version and exit\n"
        "  --                   ends the options; no argument may follow it\n"
        "\n"
        "Converter:\n"
        "  bini                 looked for ";
    text += programSearchPlaces();
    text +=
        "\n"
        "\n"
        "Environment:\n"
        "  BRANNOWAY_DATA_ROOT  the game's DATA folder, when --data-root is not given\n";
    // Continues the Environment section, so a platform's text starts with its variables or a blank
    // line.
    text += platformUsage();
    return text;
}
