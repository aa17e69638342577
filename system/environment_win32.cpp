#include "system/system.h"

#include <cstring>
#include <cwchar>
#include <windows.h>
#include <shlobj.h>

#include "system/command_line.h"
#include "system/encoding_win32.h"

// The command line and the environment as the system holds them, in UTF-16,
// made UTF-8 like every other name: the C runtime's argv and getenv would
// give the ANSI code page, which loses what it cannot spell. The command
// line is split by splitCommandLine, not by the system's rules, which read
// cmd's "...\DATA\" --batch as one argument ending in a quote.
std::vector<std::string> System::programArguments(int, char**) {
    const wchar_t* const line = ::GetCommandLineW();
    return splitCommandLine(utf8Of(line, std::wcslen(line)));
}

bool System::environmentValue(const char* name, std::string& value) {
    const std::wstring wideName = wideOf(name, std::strlen(name));
    std::wstring text(256, L'\0');
    for (;;) {
        ::SetLastError(0);
        const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), text.data(), static_cast<DWORD>(text.size()));
        if (size == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value.clear();  // set, and empty
            return true;
        }
        if (size < text.size()) {
            value = utf8Of(text.data(), size);
            return true;
        }
        text.resize(size);  // the size needed, with its NUL
    }
}

std::string System::homeFolder() { return {}; }

std::string System::folderOfOption(const std::string& value) { return value; }

std::string System::folderOfEnvironment(const std::string& value) {
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return quoted ? value.substr(1, value.size() - 2) : value;
}

std::string System::programFilesX86() {
    wchar_t folder[MAX_PATH];
    if (::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return utf8Of(folder, std::wcslen(folder));
    std::string value;
    return System::environmentValue("ProgramFiles(x86)", value) ? value : std::string();
}
