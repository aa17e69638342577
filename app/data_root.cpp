#include "app/data_root.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/options.h"
#include "system/files.h"
#include "system/path_map.h"
#include "system/system.h"

namespace {

// Where the system finds a folder, and 0 when it is a folder, otherwise why not.
struct LookedFor {
    SystemPath found;
    int error = 0;
};

// A folder on the way that cannot be read is the reason rather than "not
// found".
LookedFor lookForFolder(const apstring& folder, PathMap& paths, System& system) {
    FoundPath found = paths.folderAsFound(folder);
    const int error = system.checkFolder(found.path);
    return {std::move(found.path), isMissingFile(error) && found.unreadFolder != 0 ? found.unreadFolder : error};
}

// The built-in folder below Program Files (x86) instead of Program Files;
// empty when it is not below Program Files, or there is no such folder.
apstring belowProgramFilesX86(const apstring& builtIn, System& system) {
    const std::string_view folder = builtIn.view();
    std::string twin = system.programFilesX86();
    if (twin.empty() || !folder.starts_with(programFilesPrefix)) return {};
    if (twin.back() != '\\') twin += '\\';
    twin += folder.substr(std::string_view(programFilesPrefix).size());
    if (twin == folder) return {};  // 32-bit Windows has but the one
    apstring result;
    result.appendChars(twin);
    return result;
}

}  // namespace

DataRoot findDataRoot(const Options& options, PathMap& paths, System& system) {
    DataRoot root;
    root.shown = options.dataRoot;
    LookedFor given = lookForFolder(options.dataRoot, paths, system);
    root.found = std::move(given.found);
    root.error = given.error;
    if (root.error == 0) return root;
    // Below Program Files (x86) goes through the same prefix.
    if (isMissingFile(root.error)) root.absentWinePrefix = paths.absentWinePrefix(options.dataRoot);
    if (!root.absentWinePrefix.empty()) root.winePrefixWithoutDrives = system.checkFolder(root.absentWinePrefix) == 0;
    if (!root.absentWinePrefix.empty() || !options.dataRootBuiltIn) return root;

    const apstring twin = belowProgramFilesX86(options.dataRoot, system);
    if (twin.length() == 0) return root;
    LookedFor twinFound = lookForFolder(twin, paths, system);
    if (twinFound.error != 0) {
        root.alsoTried = std::move(twinFound.found);
        root.alsoTriedError = twinFound.error;
        return root;
    }
    root.shown = twin;
    root.found = std::move(twinFound.found);
    root.error = 0;
    return root;
}
