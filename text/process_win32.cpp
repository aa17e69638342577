#include "text/process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>

#include "text/command_line.h"
#include "text/apstring.h"
#include "text/files.h"
#include "text/encoding_win32.h"
#include "text/terminal.h"

namespace {

// The child gets our standard handles; they must be inheritable for that.
HANDLE sharedHandle(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// A folder's full path, without a separator at its end, for comparing.
std::wstring fullFolder(const std::wstring& folder) {
    wchar_t full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    if (length == 0 || length >= std::size(full)) return folder;
    std::wstring text(full, length);
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return text;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A folder as the file system tells it, whatever spells it: "\\?\" and
// "\\.\" forms, short names, links and junctions, another drive letter
// for the same folder.
struct Folder {
    std::wstring full;
    FileId id;
    bool identified = false;

    explicit Folder(const std::wstring& folder)
        : full(fullFolder(folder)), identified(identityOfPath(SystemPath(utf8Of(full)), id) == 0) {}

    bool is(const Folder& other) const {
        if (identified && other.identified) return id == other.id;
        return sameFolder(full, other.full);
    }
};

// A drive's root and below ("C:\x") or a share ("\\server\x"): a PATH
// entry that is neither would be looked up from the current folder.
bool isAbsolute(const std::wstring& folder) {
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) return true;
    return folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') && (folder[1] == L'\\' || folder[1] == L'/');
}

std::wstring systemFolder(UINT (WINAPI* get)(LPWSTR, UINT)) {
    wchar_t folder[MAX_PATH];
    const UINT length = get(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// Where a program named without a folder is looked for: the folder of this
// program, the system folders, then PATH, with .exe added. Unlike Windows's
// own search this never looks in the current folder (where users unpack
// downloaded files), unless that is this program's folder.
bool findProgram(const char* program, std::wstring& found) {
    const std::wstring name = wideOf(program, std::strlen(program));
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        found = name;
        return true;
    }
    wchar_t module[MAX_PATH * 4];
    const DWORD moduleLength = ::GetModuleFileNameW(nullptr, module, static_cast<DWORD>(std::size(module)));
    const Folder ownFolder(moduleLength > 0 && moduleLength < std::size(module)
                               ? folderOf(std::wstring(module, moduleLength))
                               : std::wstring());
    const Folder currentFolder(L".");

    std::vector<std::wstring> folders = {ownFolder.full, systemFolder(::GetSystemDirectoryW)};
    const std::wstring windows = systemFolder(::GetWindowsDirectoryW);
    if (!windows.empty()) folders.insert(folders.end(), {windows + L"\\System", windows});
    std::wstring path(32767, L'\0');
    const DWORD pathLength = ::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    path.resize(pathLength < path.size() ? pathLength : 0);
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring entry = path.substr(start, end - start);
        entry.erase(std::remove(entry.begin(), entry.end(), L'"'), entry.end());
        if (isAbsolute(entry)) folders.push_back(entry);
        start = end + 1;
    }

    for (const std::wstring& folder : folders) {
        if (folder.empty()) continue;
        const Folder place(folder);
        if (place.is(currentFolder) && !place.is(ownFolder)) continue;
        std::wstring candidate = place.full;
        if (candidate.back() != L'\\') candidate += L'\\';
        candidate += name + L".exe";
        const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

// The program ends with ours, however ours ends (Ctrl-C, Ctrl-Break, the
// window closed, killed): it runs in a job whose processes all end when
// the last handle to it, ours, is closed. Where the system refuses the job
// (an older Windows, inside a job of its own), the program runs without.
class EndingWithUs {
public:
    EndingWithUs() : job_(::CreateJobObjectW(nullptr, nullptr)) {
        if (job_ == nullptr) return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            ::CloseHandle(job_);
            job_ = nullptr;
        }
    }
    // Also what the program started and left running ends now.
    ~EndingWithUs() {
        if (job_ != nullptr) ::CloseHandle(job_);
    }
    EndingWithUs(const EndingWithUs&) = delete;
    EndingWithUs& operator=(const EndingWithUs&) = delete;

    void take(HANDLE process) const {
        if (job_ != nullptr) ::AssignProcessToJobObject(job_, process);
    }

private:
    HANDLE job_;
};

ProgramEnd runAndWait(const char* program, const SystemPath& argument) {
    if (argument.holdsNul()) return {ProgramEnd::How::notStarted, ERROR_INVALID_NAME};
    const std::string& path = argument.bytes();
    std::wstring programPath;
    if (!findProgram(program, programPath)) return {ProgramEnd::How::notFound, ERROR_FILE_NOT_FOUND};
    // The program as found, then the path: each one argument, in UTF-16.
    std::wstring commandLine = wideOf(quotedArgument(utf8Of(programPath)) + " " + quotedArgument(path));

    // A script's answers on standard input are ours, not the converter's:
    // it reads the null device then. At a console it shares the console.
    HANDLE nullInput = INVALID_HANDLE_VALUE;
    if (!standardInputIsTerminal()) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        nullInput = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  OPEN_EXISTING, 0, nullptr);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullInput != INVALID_HANDLE_VALUE ? nullInput : sharedHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = sharedHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = sharedHandle(STD_ERROR_HANDLE);

    std::fflush(stdout);
    std::fflush(stderr);
    PROCESS_INFORMATION child{};
    // Our own files are opened without inheritance: only the standard
    // handles pass to the child. It starts once it is in the job.
    const EndingWithUs job;
    const bool started = ::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_SUSPENDED, nullptr, nullptr, &startup, &child) != 0;
    const DWORD startError = ::GetLastError();
    if (nullInput != INVALID_HANDLE_VALUE) ::CloseHandle(nullInput);
    if (!started) return {ProgramEnd::How::notStarted, static_cast<int>(startError)};
    job.take(child.hProcess);
    ::ResumeThread(child.hThread);
    ::CloseHandle(child.hThread);

    ProgramEnd end{ProgramEnd::How::exited, 0};
    DWORD code = 0;
    if (::WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(child.hProcess, &code)) {
        end = {ProgramEnd::How::lost, static_cast<int>(::GetLastError())};
    } else if (code >= 0xC0000000u) {
        end = {ProgramEnd::How::crashed, static_cast<int>(code)};
    } else {
        end = {ProgramEnd::How::exited, static_cast<int>(code)};
    }
    ::CloseHandle(child.hProcess);
    return end;
}

}  // namespace

// The program dies with the job; what it wrote stays where it is.
ProgramEnd runProgram(const char* program, const SystemPath& argument, const SystemPath& /*writes*/,
                      Terminal* terminal) {
    const TerminalLoan loan(terminal);  // in line mode, and back in our key mode after
    return runAndWait(program, argument);
}

const char* programSearchPlaces() { return "beside brannoway.exe, in the system folders or on PATH"; }
