#include "system/output_place.h"

#include <string>
#include <windows.h>

#include "text/apstring.h"
#include "system/system.h"
#include "system/encoding_win32.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Names Windows takes for a device in any folder, whatever follows: it
// cuts the name at a colon and at its first dot, drops the spaces left at
// the end, and ignores case, so "con.txt", "NuL:x", "nul :" and "aux. .ini"
// all name devices. The ports are numbered 0 to 9 and with the superscript
// digits one to three (UTF-8 here, like every name the program holds).
bool isDeviceName(std::string part) {
    part = part.substr(0, part.find(':'));
    part = part.substr(0, part.find('.'));
    while (!part.empty() && part.back() == ' ') part.pop_back();
    for (char& c : part) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL" || part == "CONIN$" || part == "CONOUT$")
        return true;
    if (part.compare(0, 3, "COM") != 0 && part.compare(0, 3, "LPT") != 0) return false;
    const std::string number = part.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// "..", and what Windows trims to it: dots and spaces only, two dots or more.
bool isParentStep(const std::string& part) {
    return part.find_first_not_of(". ") == std::string::npos && part.find("..") != std::string::npos;
}

// Where path leads with every link on its way followed (symbolic links,
// junctions, and under Wine the Unix system's links): the final path of
// what it names, opened without being changed. False when it names nothing.
bool finalPath(const std::wstring& path, std::wstring& final) {
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    final.assign(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    final.resize(length < final.size() ? length : 0);
    return !final.empty();
}

// The folder itself, or one below it; names compared ignoring case.
bool isAtOrBelow(const std::wstring& path, const std::wstring& folder) {
    if (path.size() < folder.size() ||
        ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                               static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL)
        return false;
    return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

// A name that stays below the current folder as written may still lead out
// of it through a link: the file itself, or a folder on its way. Where the
// file exists, it is placed by its final path; where it does not, by its
// folder's. A link that leads nowhere cannot be placed: creating the file
// through it could write anywhere.
OutputPlace placeByLinks(const std::string& text) {
    std::wstring current;
    if (!finalPath(L".", current)) return OutputPlace::inside;  // nowhere to compare with
    const std::wstring wide = wideOf(text);
    std::wstring target;
    if (finalPath(wide, target)) return isAtOrBelow(target, current) ? OutputPlace::inside : OutputPlace::outside;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return OutputPlace::outside;
    const std::size_t separator = wide.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"." : wide.substr(0, separator);
    if (!finalPath(folder, target)) return OutputPlace::inside;  // creating it fails, and says so
    return isAtOrBelow(target, current) ? OutputPlace::inside : OutputPlace::outside;
}

}  // namespace

OutputPlace System::placeOfOutput(const SystemPath& path) {
    const std::string& text = path.bytes();
    // Rooted ("\x", UNC "\\server") or on a drive ("C:x", "C:\x").
    if (!text.empty() && isSeparator(text[0])) return OutputPlace::outside;
    if (text.size() >= 2 && text[1] == ':') return OutputPlace::outside;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string part = text.substr(start, end - start);
        if (isParentStep(part)) return OutputPlace::outside;
        if (isDeviceName(part)) return OutputPlace::device;
        if (end == text.size()) return placeByLinks(text);
        start = end + 1;
    }
}

bool openTellsPlace(const SystemPath&) { return false; }

// Asked of this class's own look: a double sees only the calls made of it.
bool System::isLinkToNothing(const SystemPath& path) {
    FileId id;
    return isMissingFile(System::identityOfPath(path, id));
}

bool namesDevice(const SystemPath& path) {
    const std::string& text = path.bytes();
    const std::size_t separator = text.find_last_of("\\/");
    return isDeviceName(separator == std::string::npos ? text : text.substr(separator + 1));
}

// Short names ("FILELI~1.TXT"), trailing dots and spaces and streams give
// one file many spellings: no two names are told apart without looking.
bool namesToldApartByName(const SystemPath&, const SystemPath&) { return false; }
