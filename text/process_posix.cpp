#include "text/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "text/apstring.h"
#include "text/files.h"

extern char** environ;

namespace {

// The terminal lent to the program for the time it runs: a line it reads
// ends with Enter even in our key mode (which leaves CR as it is), and
// afterwards the terminal is set as it was, whatever the program did to
// it. Nothing is touched while we run in the background, where setting the
// terminal would stop us.
class TerminalLoan {
public:
    TerminalLoan() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        if (!inForeground() || ::tcgetattr(fd_, &saved_) != 0) return;
        held_ = true;
        termios lent = saved_;
        if (!(lent.c_lflag & ICANON)) lent.c_iflag |= ICRNL;
        ::tcsetattr(fd_, TCSANOW, &lent);
    }
    ~TerminalLoan() {
        if (held_ && inForeground()) ::tcsetattr(fd_, TCSANOW, &saved_);
        if (fd_ >= 0) ::close(fd_);
    }
    TerminalLoan(const TerminalLoan&) = delete;
    TerminalLoan& operator=(const TerminalLoan&) = delete;

private:
    bool inForeground() const { return ::tcgetpgrp(fd_) == ::getpgrp(); }

    int fd_;
    bool held_ = false;
    termios saved_{};
};

ProgramEnd runAndWait(const char* program, const apstring& argument) {
    std::string path;
    if (const int error = systemPath(argument, path)) return {ProgramEnd::How::notStarted, error};
    std::string name = program;
    char* argv[] = {name.data(), path.data(), nullptr};

    // Inherited "ignore SIGCHLD" would have the system reap the child
    // before we could learn how it ended.
    ::signal(SIGCHLD, SIG_DFL);

    // A script's answers on standard input are ours, not the converter's:
    // it reads the null device then. At a terminal it shares the console.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!standardInputIsTerminal())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t child;
    const int error = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp tries every folder of PATH: ENOENT means none held it.
    if (error != 0) return {error == ENOENT ? ProgramEnd::How::notFound : ProgramEnd::How::notStarted, error};

    int status;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {ProgramEnd::How::lost, errno};
    }
    if (WIFSIGNALED(status)) return {ProgramEnd::How::signalled, WTERMSIG(status)};
    return {ProgramEnd::How::exited, WEXITSTATUS(status)};
}

}  // namespace

ProgramEnd runProgram(const char* program, const apstring& argument) {
    const TerminalLoan loan;
    return runAndWait(program, argument);
}

const char* programSearchPlaces() { return "on PATH"; }
