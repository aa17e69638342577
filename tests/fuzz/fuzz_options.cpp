// The reading of the command line's options, against a plain model of
// the rules: the argument list gives the same settings (DATA folder, its
// origin, batch) or the same action, or a usage error whose first line is
// the model's (a hint may follow on lines of its own).
//
// The input: a first byte whose lowest bit says whether the environment
// names a DATA folder, then the arguments (the environment's value first
// when it does), each ended by a NUL. An argument of the single byte 1 to
// 8 stands for one of the options, so that the fuzzer reaches them at once.

#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "system/system.h"
#include "fuzz_support.h"

namespace {

constexpr char home[] = "/home/fuzz";
constexpr char builtIn[] = "C:\\Program Files\\Game\\DATA\\";

const char* const tokens[] = {"--data-root", "--batch", "--help", "-h", "--version", "--", "--data-root=", "~"};

struct Model {
    Options::Action action = Options::Action::run;
    std::string dataRoot;
    bool batch = false;
    bool builtIn = false;
    std::string problem;
};

Model error(const std::string& problem) {
    Model model;
    model.action = Options::Action::usageError;
    model.problem = problem + " (see brannoway --help)";
    return model;
}

// A leading "~" alone or before a slash is the home folder.
std::string folderOf(const std::string& value) {
    if (value == "~" || value.starts_with("~/")) return home + value.substr(1);
    return value;
}

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || folder.ends_with('/') || folder.ends_with('\\')) return folder;
    const bool slashes = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    return folder + (slashes ? '/' : '\\');
}

Model modelOptions(const std::vector<std::string>& arguments, const std::string* environment) {
    Model model;
    bool named = false;
    std::string root;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            model.action = Options::Action::help;
            return model;
        }
        if (a == "--version") {
            model.action = Options::Action::version;
            return model;
        }
        if (a == "--batch") {
            model.batch = true;
            continue;
        }
        if (a == "--") {
            if (i + 1 < arguments.size()) return error("unexpected argument \"" + arguments[i + 1] + "\" after --");
            break;
        }
        std::string value;
        if (a == "--data-root") {
            if (i + 1 == arguments.size()) return error("--data-root needs a folder");
            value = arguments[++i];
        } else if (a.starts_with("--data-root=")) {
            value = a.substr(12);
        } else {
            return error("unknown argument \"" + a + "\"");
        }
        root = folderOf(value);
        if (root.empty()) return error("--data-root is empty");
        named = true;
    }
    if (named) {
        model.dataRoot = withSeparator(root);
    } else if (environment != nullptr) {
        const std::string folder = folderOf(*environment);
        if (folder.empty()) return error("BRANNOWAY_DATA_ROOT is empty");
        model.dataRoot = withSeparator(folder);
    } else {
        model.dataRoot = builtIn;
        model.builtIn = true;
    }
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("HOME", home, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool environmentSet = (data[0] & 1) != 0;
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t k = 1; k < size; ++k) {
        if (data[k] != 0) {
            piece += static_cast<char>(data[k]);
            continue;
        }
        if (piece.size() == 1 && piece[0] >= 1 && piece[0] <= 8) piece = tokens[piece[0] - 1];
        pieces.push_back(piece);
        piece.clear();
    }
    std::string environment;
    if (environmentSet) {
        if (pieces.empty()) return 0;
        environment = pieces.front();
        pieces.erase(pieces.begin());
    }
    const std::string* variable = environmentSet ? &environment : nullptr;

    System system;
    const Options options = readOptions(pieces, variable, builtIn, system);
    const Model model = modelOptions(pieces, variable);
    FUZZ_CHECK(options.action == model.action);
    if (model.action == Options::Action::usageError) {
        // The model's line first; anything after it on lines of its own.
        FUZZ_CHECK(options.problem.starts_with(model.problem));
        FUZZ_CHECK(options.problem.size() == model.problem.size() || options.problem[model.problem.size()] == '\n');
    }
    if (model.action == Options::Action::run) {
        FUZZ_CHECK(options.dataRoot.view() == model.dataRoot);
        FUZZ_CHECK(options.batch == model.batch);
        FUZZ_CHECK(options.dataRootBuiltIn == model.builtIn);
    }
    return 0;
}
