#include "export/process.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "text/apstring.h"
#include "text/files.h"

extern char** environ;

ProgramEnd runProgram(const char* program, const apstring& argument) {
    // An argument cannot hold a NUL byte: it would arrive cut short.
    if (std::memchr(argument.text(), '\0', static_cast<std::size_t>(argument.length())))
        return {ProgramEnd::How::notStarted, EINVAL};
    std::string path = systemPath(argument);
    std::string name = program;
    char* argv[] = {name.data(), path.data(), nullptr};

    pid_t child;
    if (const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ))
        return {ProgramEnd::How::notStarted, error};

    int status;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {ProgramEnd::How::notStarted, errno};
    }
    if (WIFSIGNALED(status)) return {ProgramEnd::How::signalled, WTERMSIG(status)};
    return {ProgramEnd::How::exited, WEXITSTATUS(status)};
}
