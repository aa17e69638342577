#include "app/data_root.h"

#include <string>
#include <string_view>

#include "app/arguments.h"
#include "app/options.h"
#include "text/files.h"

namespace {

// 0 when folder is a folder, otherwise why not; found is where the system
// finds it. A folder on the way that cannot be read is the reason rather
// than "not found".
int lookForFolder(const apstring& folder, apstring& found) {
    int unreadFolder = 0;
    found = folderAsFound(folder, &unreadFolder);
    const int error = checkFolder(found);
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

DataRoot findDataRoot(const Options& options) {
    DataRoot root;
    root.shown = options.dataRoot;
    root.error = lookForFolder(options.dataRoot, root.found);
    if (root.error == 0 || !options.dataRootBuiltIn) return root;

    const apstring twin = belowProgramFilesX86(options.dataRoot);
    if (twin.length() == 0) return root;
    apstring twinFound;
    if (const int error = lookForFolder(twin, twinFound)) {
        root.alsoTried = twinFound;
        root.alsoTriedError = error;
        return root;
    }
    root.shown = twin;
    root.found = twinFound;
    root.error = 0;
    return root;
}
