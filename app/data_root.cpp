#include "app/data_root.h"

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

}  // namespace

DataRoot findDataRoot(const Options& options) {
    DataRoot root;
    root.shown = options.dataRoot;
    root.error = lookForFolder(options.dataRoot, root.found);
    return root;
}
