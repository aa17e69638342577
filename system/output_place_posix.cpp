#include "system/output_place.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "system/system.h"
#include "text/case_fold.h"

namespace {

// A path's steps name no parent folder and it is not absolute.
bool staysBelowByName(const std::string& path) {
    if (!path.empty() && path[0] == '/') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the folder, with every link on its way resolved, is the current
// folder or one below it. A folder that does not exist holds no file to
// lose: creating the output in it fails and is reported then.
bool folderIsInside(const std::string& folder) {
    if (folder == ".") return true;
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return errno == ENOENT || errno == ENOTDIR;
    const std::string resolved = real;
    std::free(real);
    char* current = ::getcwd(nullptr, 0);  // already free of links
    if (!current) return false;
    std::string here = current;
    std::free(current);
    if (resolved == here) return true;
    if (here != "/") here += '/';
    return resolved.compare(0, here.size(), here) == 0;
}

}  // namespace

OutputPlace System::placeOfOutput(const SystemPath& path) {
    if (path.holdsNul()) return OutputPlace::inside;  // refused when opened
    std::string target = path.bytes();
    if (!staysBelowByName(target)) return OutputPlace::outside;
    // Opening the output follows links; so does this, link by link, to the
    // file that would be written.
    struct stat status {};
    bool exists;
    for (int links = 0;; ++links) {
        exists = ::lstat(target.c_str(), &status) == 0;
        if (!exists || !S_ISLNK(status.st_mode)) break;
        if (links == 40) return OutputPlace::inside;  // a loop: opening it fails (ELOOP)
        // A link changed since it was looked at may have grown: a text that
        // fills the buffer may be cut, and is read again into a larger one.
        std::string pointee(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        ssize_t length = 0;
        while ((length = ::readlink(target.c_str(), pointee.data(), pointee.size())) >=
               static_cast<ssize_t>(pointee.size()))
            pointee.resize(pointee.size() * 2);
        if (length < 0) return OutputPlace::inside;
        pointee.resize(static_cast<std::size_t>(length));
        if (pointee.empty() || pointee[0] != '/') {
            const std::string folder = folderOf(target);
            if (folder != ".") {
                std::string joined = folder;
                joined += '/';
                joined += pointee;
                pointee = std::move(joined);
            }
        }
        target = pointee;
    }
    if (!folderIsInside(folderOf(target))) return OutputPlace::outside;
    // Only a regular file is emptied and written. A FIFO would hold the run
    // until a reader came; a device or a socket is no file of the user's.
    if (exists && !S_ISREG(status.st_mode)) return OutputPlace::notRegular;
    return OutputPlace::inside;
}

bool openTellsPlace(const SystemPath& path) {
    return !path.holdsNul() && path.bytes().find('/') == std::string::npos;
}

bool System::isLinkToNothing(const SystemPath&) { return false; }

// Every name is a file's: devices have paths of their own under /dev.
bool namesDevice(const SystemPath&) { return false; }

// A folder may fold case (a case-insensitive mount, a casefold folder),
// by ASCII's rules or by Unicode's: names that differ only in ASCII case,
// or hold any other byte, may be one name there.
bool namesToldApartByName(const SystemPath& a, const SystemPath& b) {
    const std::string& left = a.bytes();
    const std::string& right = b.bytes();
    const auto plainAscii = [](const std::string& name) {
        return std::none_of(name.begin(), name.end(),
                            [](char c) { return c == '/' || c == '\0' || static_cast<unsigned char>(c) >= 0x80; });
    };
    return plainAscii(left) && plainAscii(right) && foldedCase(left) != foldedCase(right);
}
