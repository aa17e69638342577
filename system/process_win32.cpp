#include "system/process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>

#include "system/command_line.h"
#include "text/apstring.h"
#include "system/system.h"
#include "system/encoding_win32.h"
#include "system/terminal.h"
#include "system/test_points.h"
#include "text/escaped.h"

namespace {

// What the console's control handler records while a program runs on the
// console, kept here alone: a handler is handed the event and nothing
// more. The event (Ctrl-C, the window closed, ...) plus one, 0 for none;
// whether a program runs; an event object set when a control event came
// while one runs, which wakes the wait for it; and one set once that wait
// has acted on it, for which the handler holds the process. The two objects
// are made on the first run and kept: the handler may be called at any
// time after.
volatile LONG controlEvent = 0;
volatile LONG programRuns = 0;
HANDLE volatile controlCame = nullptr;
HANDLE volatile controlActedOn = nullptr;
// The converted text removed when the program ends by a control event
// before the export removed it (process.h): the system's form of its path,
// or null.
const char* volatile textAtEnd = nullptr;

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

// A path from the current folder, made to lead there from any folder and
// otherwise left as it is (no separators collapsed, no ".." taken away):
// the converter is given the same file, spelled as the program has it.
std::wstring fullPath(const std::wstring& path) {
    const bool rooted = !path.empty() && (path[0] == L'\\' || path[0] == L'/');
    const bool onDrive = path.size() >= 2 && path[1] == L':';
    if (path.empty() || (onDrive && path.size() >= 3 && (path[2] == L'\\' || path[2] == L'/')) ||
        (rooted && path.size() >= 2 && (path[1] == L'\\' || path[1] == L'/')))
        return path;  // already full: C:\..., \\server\... or \\?\...
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(length, L'\0');
    const DWORD written = length == 0 ? 0 : ::GetCurrentDirectoryW(length, current.data());
    if (written == 0 || written >= length || onDrive) {
        // "C:x", relative to that drive's own folder: the system's answer.
        wchar_t full[MAX_PATH * 4];
        const DWORD got = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
        return got == 0 || got >= std::size(full) ? path : std::wstring(full, got);
    }
    current.resize(written);
    if (rooted) return current.substr(0, current.size() >= 2 && current[1] == L':' ? 2 : 0) + path;
    if (current.back() != L'\\') current += L'\\';
    return current + path;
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
        : full(fullFolder(folder)), identified(System().identityOfPath(SystemPath(utf8Of(full)), id) == 0) {}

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

// Whether a program of that name, which findProgram does not look for
// there, is in the current folder.
bool inCurrentFolder(const char* program) {
    const std::wstring candidate = L".\\" + wideOf(program, std::strlen(program)) + L".exe";
    const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program ends with ours, however ours ends (Ctrl-C, Ctrl-Break, the
// window closed, killed): it runs in a job whose processes all end when
// the last handle to it, ours, is closed, or when ours ends it. Where the
// system refuses the job (an older Windows, inside a job of its own), the
// program runs without, and only it is ended.
class KillOnCloseJob {
public:
    KillOnCloseJob() : job_(::CreateJobObjectW(nullptr, nullptr)) {
        if (job_ == nullptr) return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            ::CloseHandle(job_);
            job_ = nullptr;
        }
    }
    // Also what the program started and left running ends now.
    ~KillOnCloseJob() {
        if (job_ != nullptr) ::CloseHandle(job_);
    }
    KillOnCloseJob(const KillOnCloseJob&) = delete;
    KillOnCloseJob& operator=(const KillOnCloseJob&) = delete;

    void take(HANDLE process) {
        if (job_ != nullptr && !::AssignProcessToJobObject(job_, process)) {
            ::CloseHandle(job_);
            job_ = nullptr;
        }
    }

    // Ends the program and what it started, as a Ctrl-C ends a program.
    void end(HANDLE process) const {
        if (job_ == nullptr || !::TerminateJobObject(job_, STATUS_CONTROL_C_EXIT))
            ::TerminateProcess(process, STATUS_CONTROL_C_EXIT);
    }

    // Whether the program and every process it started (all of the job)
    // have ended within ms: only then are the files they held closed.
    bool endsWithin(HANDLE process, DWORD ms) const {
        const ULONGLONG until = ::GetTickCount64() + ms;
        if (::WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return false;
        while (running() > 0) {
            if (::GetTickCount64() >= until) return false;
            ::Sleep(10);
        }
        return true;
    }

    // Once the program has ended, or ours is to end: what is left of the
    // family has the ending wait to end by itself, and is ended after it.
    void endFamily(HANDLE process, DWORD ms) const {
        if (endsWithin(process, ms)) return;
        end(process);
        endsWithin(process, holdWaitMs);
    }

private:
    // How long the ended family is waited for, at most, once ended.
    static constexpr DWORD holdWaitMs = 1500;

    // The processes of the job still running; none without a job.
    DWORD running() const {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (job_ == nullptr || !::QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                                             sizeof accounting, nullptr))
            return 0;
        return accounting.ActiveProcesses;
    }

public:

private:
    HANDLE job_;
};

// How long the program has, once a control event of the console came (it
// shares the console and got the event too), to end by itself before it is
// ended: short, the user is waiting.
constexpr DWORD endingWaitMs = 300;
// How long the control handler holds the process at most while the event
// is acted on. Windows ends a process whose window was closed 5 seconds
// after the event whatever its handlers do.
constexpr DWORD holdMs = 3000;

// The handler, called on a thread of its own for each control event.
// While a program runs it records the event, wakes the wait for the
// program, and holds the process (a handler returning lets the console's
// usual handling end it) until that wait has acted on it. At other times
// the usual handling follows at once.
BOOL WINAPI onControl(DWORD event) {
    ::InterlockedExchange(&controlEvent, static_cast<LONG>(event + 1));
    if (::InterlockedCompareExchange(&programRuns, 0, 0) == 0) {
        removeTextAtEnd();  // the converter has ended: its text goes with ours
        return FALSE;
    }
    ::SetEvent(controlCame);
    ::WaitForSingleObject(controlActedOn, holdMs);
    return FALSE;
}

// The console's control events (Ctrl-C, Ctrl-Break, the window closed,
// logoff, shutdown), watched for the time a program runs. The handler and
// its events are made on the first run and kept: it may be called at any
// time after, also while the events would be closed.
class ControlEvents {
public:
    ControlEvents() {
        static const bool watching = [] {
            controlCame = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            controlActedOn = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            return controlCame != nullptr && controlActedOn != nullptr &&
                   ::SetConsoleCtrlHandler(onControl, TRUE) != 0;
        }();
        watching_ = watching;
        // One that came before has ended, or ends, the program by itself.
        ::InterlockedExchange(&controlEvent, 0);
        if (watching_) ::ResetEvent(controlCame);
        ::InterlockedExchange(&programRuns, 1);
    }
    ~ControlEvents() { endWatch(); }
    ControlEvents(const ControlEvents&) = delete;
    ControlEvents& operator=(const ControlEvents&) = delete;

    // Set when an event comes while the program runs; none when the events
    // could not be watched.
    HANDLE came() const { return watching_ ? controlCame : nullptr; }
    // Ends the watch once the program has ended, and tells whether an event
    // came before (its handler holds the process until it is acted on).
    // The handler records the event before it looks whether a program
    // runs, and this looks after saying none does: one of them sees the
    // other.
    static bool endWatch() {
        ::InterlockedExchange(&programRuns, 0);
        return ::InterlockedCompareExchange(&controlEvent, 0, 0) != 0;
    }

    // The event acted on: its handler returns, and the console's usual
    // handling ends the program. Should it not within holdMs (another
    // handler took the event), ours ends as Ctrl-C ends a program.
    [[noreturn]] static void actedOn() {
        ::SetEvent(controlActedOn);
        ::Sleep(holdMs);
        ::ExitProcess(STATUS_CONTROL_C_EXIT);
    }

private:
    bool watching_ = false;
};

// Removes the converter's text; one that is there but cannot be removed is
// said on standard error, as ours is about to end.
void removeText(const SystemPath& text) {
    const int error = System().removeFile(text);  // the platform's own remove, from the control handler too
    if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    std::string line = "brannoway: cannot remove the converted text \"";
    appendEscaped(line, text.bytes());
    line += "\": " + errorText(error) + "; remove it by hand\n";
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// A control event came while the program runs: it and what it started
// have a short while to end by themselves, and are ended if they have not.
// Once all of them have ended (and closed the files they held), the file
// it writes is removed, the console put back as the user had it, and ours
// ends as the event ends it.
[[noreturn]] void endTogether(HANDLE child, const KillOnCloseJob& job, const SystemPath& writes, Terminal* terminal) {
    job.endFamily(child, endingWaitMs);
    removeText(writes);
    removeTextAtEnd();
    if (terminal != nullptr) terminal->release();
    ControlEvents::actedOn();
}

ProgramEnd runAndWait(const char* program, const SystemPath& argument, const SystemPath& writes,
                      Terminal* terminal, bool inputIsTerminal) {
    if (argument.holdsNul()) return {ProgramEnd::How::notStarted, ERROR_INVALID_NAME};
    const std::string& path = argument.bytes();
    std::wstring programPath;
    if (!findProgram(program, programPath))
        return {inCurrentFolder(program) ? ProgramEnd::How::notRunFromHere : ProgramEnd::How::notFound,
                ERROR_FILE_NOT_FOUND};
    // It runs in its own folder, so that it loads no DLL from the current
    // one (where users unpack downloaded files); the path, made full, leads
    // from there to the same file.
    const std::wstring folder = folderOf(programPath);
    // The program as found, then the path: each one argument, in UTF-16.
    std::wstring commandLine =
        wideOf(quotedArgument(utf8Of(programPath)) + " " + quotedArgument(utf8Of(fullPath(wideOf(path)))));

    // A script's answers on standard input are ours, not the converter's:
    // it reads the null device then. At a console it shares the console.
    HANDLE nullInput = INVALID_HANDLE_VALUE;
    if (!inputIsTerminal) {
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
    KillOnCloseJob job;
    const ControlEvents controls;
    const bool started =
        ::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &child) != 0;
    const DWORD startError = ::GetLastError();
    if (nullInput != INVALID_HANDLE_VALUE) ::CloseHandle(nullInput);
    if (!started) return {ProgramEnd::How::notStarted, static_cast<int>(startError)};
    atTestPoint("before-job");
    job.take(child.hProcess);
    ::ResumeThread(child.hThread);
    ::CloseHandle(child.hThread);

    // Until it ends, or a control event of the console ends ours.
    const HANDLE events[] = {child.hProcess, controls.came()};
    const DWORD waited = ::WaitForMultipleObjects(events[1] != nullptr ? 2 : 1, events, FALSE, INFINITE);
    if (waited == WAIT_OBJECT_0 + 1) endTogether(child.hProcess, job, writes, terminal);
    // Ended: what it left running gets the ending wait, as at Ctrl-C, and
    // is then ended, before its text is read.
    job.endFamily(child.hProcess, endingWaitMs);
    atTestPoint("end-of-watch");
    if (ControlEvents::endWatch()) endTogether(child.hProcess, job, writes, terminal);

    ProgramEnd end{ProgramEnd::How::exited, 0};
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !::GetExitCodeProcess(child.hProcess, &code)) {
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

ProgramEnd System::runProgram(const char* program, const SystemPath& argument, const SystemPath& writes) {
    const TerminalLoan loan(terminal_);  // in line mode, and back in our key mode after
    return runAndWait(program, argument, writes, terminal_, standardInputIsTerminal());
}

const char* programSearchPlaces() { return "beside brannoway.exe, in the system folders or on PATH"; }

namespace {

// The text held, handed over whole between ours and the control handler,
// which may take it on a thread of its own while ours goes on.
const char* exchangeTextAtEnd(const char* text) {
    return static_cast<const char*>(::InterlockedExchangePointer(
        const_cast<void* volatile*>(reinterpret_cast<const void* volatile*>(&textAtEnd)),
        const_cast<char*>(text)));
}

}  // namespace

TextRemovedAtEnd::TextRemovedAtEnd(const SystemPath& text) : text_(text.bytes()) {
    char* const copy = new char[text_.size() + 1];
    std::memcpy(copy, text_.c_str(), text_.size() + 1);
    // Held in textAtEnd until the destructor or the handler takes it back.
    delete[] exchangeTextAtEnd(copy);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
}

// One the handler took is the handler's: ours is ending.
TextRemovedAtEnd::~TextRemovedAtEnd() { delete[] exchangeTextAtEnd(nullptr); }

void removeTextAtEnd() {
    if (const char* const text = exchangeTextAtEnd(nullptr)) {
        removeText(SystemPath(text));
        delete[] text;
    }
}

#ifdef BRANNOWAY_TEST_POINTS
bool signalOrControlEventCame() { return controlEvent != 0; }
#endif
