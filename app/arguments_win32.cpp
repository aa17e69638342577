#include "app/arguments.h"

#include <cstring>
#include <cwchar>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "text/encoding_win32.h"

// The command line and the environment as the system holds them, in UTF-16,
// made UTF-8 like every other name: the C runtime's argv and getenv would
// give the ANSI code page, which loses what it cannot spell.
std::vector<std::string> programArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

bool environmentValue(const char* name, std::string& value) {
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

std::string folderOfOption(const std::string& value) {
    return !value.empty() && value.back() == '"' ? value.substr(0, value.size() - 1) : value;
}

std::string folderOfEnvironment(const std::string& value) {
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return quoted ? value.substr(1, value.size() - 2) : value;
}

std::string programFilesX86() {
    wchar_t folder[MAX_PATH];
    if (::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return utf8Of(folder, std::wcslen(folder));
    std::string value;
    return environmentValue("ProgramFiles(x86)", value) ? value : std::string();
}

bool isPlatformHelpSwitch(const std::string& argument) { return argument == "/?"; }

const char* platformUsage() {
    return "\n"
           "The full manual: brannoway.html, in the folder of brannoway.exe\n";
}
