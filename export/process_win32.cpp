#include "export/process.h"

#include <cstdio>
#include <string>
#include <windows.h>

#include "export/command_line.h"
#include "text/apstring.h"
#include "text/files.h"

namespace {

// The child gets our standard handles; they must be inheritable for that.
HANDLE sharedHandle(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

}  // namespace

ProgramEnd runProgram(const char* program, const apstring& argument) {
    std::string path;
    if (const int error = systemPath(argument, path)) return {ProgramEnd::How::notStarted, error};
    // The name stands unquoted and alone: Windows looks it up (adding
    // .exe) in the program's folder, the current one, the system's and PATH.
    std::string commandLine = std::string(program) + " " + quotedArgument(path);

    // A script's answers on standard input are ours, not the converter's:
    // it reads the null device then. At a console it shares the console.
    HANDLE nullInput = INVALID_HANDLE_VALUE;
    if (!standardInputIsTerminal()) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        nullInput = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  OPEN_EXISTING, 0, nullptr);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullInput != INVALID_HANDLE_VALUE ? nullInput : sharedHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = sharedHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = sharedHandle(STD_ERROR_HANDLE);

    std::fflush(stdout);
    std::fflush(stderr);
    PROCESS_INFORMATION child{};
    // Our own files are opened without inheritance: only the standard
    // handles pass to the child.
    const bool started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &child) != 0;
    const DWORD startError = ::GetLastError();
    if (nullInput != INVALID_HANDLE_VALUE) ::CloseHandle(nullInput);
    if (!started) return {ProgramEnd::How::notStarted, static_cast<int>(startError)};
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
