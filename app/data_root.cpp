#include "app/data_root.h"

#include <string>
#include <string_view>

#include "app/arguments.h"
#include "app/options.h"
#include "system/files.h"
#include "system/path_map.h"
#include "system/system.h"

namespace {

// 0 when folder is a folder, otherwise why not; found is where the system
// finds it. A folder on the way that cannot be read is the reason rather
// than "not found".
int lookForFolder(const apstring& folder, SystemPath& found, PathMap& paths, System& system) {
    int unreadFolder = 0;
    found = paths.folderAsFound(folder, &unreadFolder);
    const int error = system.checkFolder(found);
    return isMissingFile(error) && unreadFolder != 0 ? unreadFolder : error;
}

// The built-in folder below Program Files (x86) instead of Program Files;
// empty when it is not below Program Files, or there is no such folder.
apstring belowProgramFilesX86(const apstring& builtIn) {
    const std::string_view folder = builtIn.view();
    std::string twin = programFilesX86();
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
    root.error = lookForFolder(options.dataRoot, root.found, paths, system);
    if (root.error == 0) return root;
    // Below Program Files (x86) goes through the same prefix.
    if (isMissingFile(root.error)) root.absentWinePrefix = paths.absentWinePrefix(options.dataRoot);
    if (!root.absentWinePrefix.empty() || !options.dataRootBuiltIn) return root;

    const apstring twin = belowProgramFilesX86(options.dataRoot);
    if (twin.length() == 0) return root;
    SystemPath twinFound;
    if (const int error = lookForFolder(twin, twinFound, paths, system)) {
        root.alsoTried = twinFound;
        root.alsoTriedError = error;
        return root;
    }
    root.shown = twin;
    root.found = twinFound;
    root.error = 0;
    return root;
}
