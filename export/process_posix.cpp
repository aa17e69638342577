/*
 * Maps the argument to a system path, spawns the program with this process's environment and
 * blocks until the child's wait status gives the ProgramEnd.
 */
#include "export/process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "text/apstring.h"
#include "text/files.h"

extern char** environ;

ProgramEnd runProgram(const char* program, const apstring& argument) {
    std::string path;
    if (const int error = systemPath(argument, path)) return {ProgramEnd::How::notStarted, error};
    // argv takes writable char pointers, so the name is copied.
    std::string name = program;
    char* argv[] = {name.data(), path.data(), nullptr};

    // Inherited "ignore SIGCHLD" would have the system reap the child
    // before we could learn how it ended.
    ::signal(SIGCHLD, SIG_DFL);

    pid_t child;
    // The error comes back as the result, not in errno.
    if (const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ))
        return {ProgramEnd::How::notStarted, error};

    int status;
    // A signal handled here may interrupt the wait; the child still runs then, so EINTR waits
    // again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {ProgramEnd::How::lost, errno};
    }
    if (WIFSIGNALED(status)) return {ProgramEnd::How::signalled, WTERMSIG(status)};
    return {ProgramEnd::How::exited, WEXITSTATUS(status)};
}
