#include "system/process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/caught_signals_posix.h"
#include "system/files.h"
#include "system/terminal.h"

namespace {

// How long the program has, once passed a signal that ends ours, to end by
// itself before it is killed: short, the user is waiting.
constexpr long endingWaitMs = 300;

// In the child, between fork and exec. The reason it could not start goes
// to the parent through the pipe, which closes by itself at the exec.
[[noreturn]] void failToStart(int errorPipe) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

struct ChildStart {
    const char* program;
    char* const* argv;
    pid_t parent;
    const sigset_t* caught;  // by us: the default again for the program
    const sigset_t* mask;    // ours as it was before the run held signals
    bool nullInput;
    int errorPipe;
};

[[noreturn]] void startInChild(const ChildStart& start) {
    // The program ends with ours even when ours is killed outright and can
    // do nothing more about it. SIGKILL, because a program may ignore any
    // other signal. Ours may have ended before this took effect: then the
    // program is not started.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failToStart(start.errorPipe);
    if (::getppid() != start.parent) ::_exit(127);
    if (start.nullInput) {
        const int fd = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) failToStart(start.errorPipe);
        if (fd != STDIN_FILENO) ::close(fd);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(start.caught, signal)) ::sigaction(signal, &standard, nullptr);
    ::sigprocmask(SIG_SETMASK, start.mask, nullptr);
    ::execvp(start.program, start.argv);
    failToStart(start.errorPipe);
}

// Whether child has ended; it is left unreaped, so that no signal meant
// for it can reach another process that took its number meanwhile.
bool hasEnded(pid_t child, int& error) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0) {
        error = errno;
        return error != EINTR;
    }
    return ended.si_pid == child;
}

long msSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Waits for child to end, SIGCHLD held, for at most waitMs.
bool endsWithin(pid_t child, long waitMs) {
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int error = 0;
        if (hasEnded(child, error)) return true;
        const long left = waitMs - msSince(start);
        if (left <= 0) return false;
        const timespec wait{left / 1000, (left % 1000) * 1'000'000};
        ::sigtimedwait(&childEnded, nullptr, &wait);
    }
}

int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A signal that ends ours came while the program runs: the program is
// passed the same signal (or SIGTERM, for one that is not passed on), gets
// a short while to end, and is killed if it has not. Once it has ended,
// the file it writes is removed, the terminal is put back as the user had
// it, and ours ends by the signal.
[[noreturn]] void endTogether(int signal, pid_t child, const std::string& writes, Terminal* terminal) {
    ::kill(child, passedOn(signal) ? signal : SIGTERM);
    ::kill(child, SIGCONT);  // a stopped program takes it too
    if (!endsWithin(child, endingWaitMs)) ::kill(child, SIGKILL);
    // Left unreaped: whoever reaps it after us learns how it ended.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    ::unlink(writes.c_str());
    if (terminal != nullptr) terminal->release();
    endBy(signal);
}

// Held for the time the program runs: the signals caught and SIGCHLD wait
// for the loop that waits for the program.
class HeldSignals {
public:
    explicit HeldSignals(const sigset_t& held) : held_(held) {
        sigaddset(&held_, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &held_, &mask_);
    }
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &mask_, nullptr); }  // what came since takes effect now
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    const sigset_t& held() const { return held_; }
    const sigset_t& mask() const { return mask_; }

private:
    sigset_t held_;
    sigset_t mask_{};
};

ProgramEnd runAndWait(const char* program, const SystemPath& argument, const SystemPath& writes, Terminal* terminal) {
    if (argument.holdsNul() || writes.holdsNul()) return {ProgramEnd::How::notStarted, EINVAL};
    std::string path = argument.bytes();
    const std::string& written = writes.bytes();
    std::string name = program;
    char* argv[] = {name.data(), path.data(), nullptr};

    // Inherited "ignore SIGCHLD" would have the system reap the child
    // before we could learn how it ended.
    ::signal(SIGCHLD, SIG_DFL);

    const CaughtSignals signals;
    const HeldSignals held(signals.caught());
    actOnSignals();  // what came before
    const TerminalLoan loan(terminal);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return {ProgramEnd::How::notStarted, errno};
    // A script's answers on standard input are ours, not the converter's:
    // it reads the null device then. At a terminal it shares the console.
    const ChildStart start{program, argv, ::getpid(), &signals.caught(), &held.mask(), !standardInputIsTerminal(),
                           errorPipe[1]};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(errorPipe[0]);
        startInChild(start);
    }
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (child < 0) {
        ::close(errorPipe[0]);
        return {ProgramEnd::How::notStarted, forkError};
    }

    // Until it ends (or fails to start), the signals that end, stop or
    // continue ours reach it too.
    for (;;) {
        int error = 0;
        if (hasEnded(child, error)) {
            if (error == 0) break;
            ::close(errorPipe[0]);
            return {ProgramEnd::How::lost, error};
        }
        const int signal = ::sigwaitinfo(&held.held(), nullptr);
        if (signal < 0 || signal == SIGCHLD) continue;
        if (signal == SIGTSTP) {
            ::kill(child, SIGTSTP);
            if (terminal != nullptr) terminal->release();
            stopHere();
            ::kill(child, SIGCONT);
            if (terminal != nullptr) terminal->resume();
        } else if (signal == SIGCONT) {
            ::kill(child, SIGCONT);
            if (terminal != nullptr) terminal->resume();  // over the key mode a continue takes back
        } else {
            endTogether(signal, child, written, terminal);
        }
    }
    const int status = reap(child);
    // Its reason, when it could not be started: by now the pipe holds it,
    // or was closed by the exec.
    int startError = 0;
    const ssize_t got = ::read(errorPipe[0], &startError, sizeof startError);
    ::close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof startError))
        // execvp tries every folder of PATH: ENOENT means none held it.
        return {startError == ENOENT ? ProgramEnd::How::notFound : ProgramEnd::How::notStarted, startError};
    if (WIFSIGNALED(status)) return {ProgramEnd::How::signalled, WTERMSIG(status)};
    return {ProgramEnd::How::exited, WEXITSTATUS(status)};
}

}  // namespace

ProgramEnd runProgram(const char* program, const SystemPath& argument, const SystemPath& writes, Terminal* terminal) {
    return runAndWait(program, argument, writes, terminal);
}

const char* programSearchPlaces() { return "on PATH"; }
