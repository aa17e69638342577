#include "text/process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "text/ending_signals_posix.h"
#include "text/files.h"
#include "text/signal_targets.h"
#include "text/terminal.h"

extern char** environ;

namespace {

// The terminal lent to the program for the time it runs, by its owner.
class TerminalLoan {
public:
    explicit TerminalLoan(Terminal* terminal) : terminal_(terminal) {
        if (terminal_ != nullptr) terminal_->lend();
    }
    ~TerminalLoan() {
        if (terminal_ != nullptr) terminal_->endLoan();
    }
    TerminalLoan(const TerminalLoan&) = delete;
    TerminalLoan& operator=(const TerminalLoan&) = delete;

    // Each safe in a signal handler.
    void lendAgain() const {
        if (terminal_ != nullptr) terminal_->lend();
    }
    void takeBack() const {
        if (terminal_ != nullptr) terminal_->takeBack();
    }

private:
    Terminal* terminal_;
};

// How long the program has, once it has been passed a signal that ends
// ours, to end before the file it writes is removed.
constexpr int endingWaitSteps = 200;
constexpr long endingWaitStepNs = 10'000'000;

}  // namespace

// While the program runs, the signals that would end, stop or continue us
// reach it too: it gets the same signal, and then ours takes the effect it
// would have had (the terminal's handler, or the default). A program ended
// so leaves no file behind, and after a continue the terminal is lent to
// it again. Signals ignored when it starts stay ignored, for both.
class SharedSignals {
public:
    SharedSignals(TerminalLoan& loan, std::string writes) : loan_(loan), writes_(std::move(writes)) {
        sigemptyset(&signals_);
        for (const int signal : endingSignals) sigaddset(&signals_, signal);
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&signals_, signal);
        sigaddset(&signals_, SIGTSTP);
        sigaddset(&signals_, SIGCONT);
        // Held until the program has started: none may come between.
        ::sigprocmask(SIG_BLOCK, &signals_, &mask_);
        SignalTargets::runningProgram = this;
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        for (int signal = 1; signal < NSIG; ++signal) {
            if (!sigismember(&signals_, signal) || ::sigaction(signal, nullptr, &previous_[signal]) != 0) continue;
            if (previous_[signal].sa_handler == SIG_IGN) continue;
            installed_[signal] = ::sigaction(signal, &action, nullptr) == 0;
        }
    }
    ~SharedSignals() {
        ::sigprocmask(SIG_BLOCK, &signals_, nullptr);
        for (int signal = 1; signal < NSIG; ++signal)
            if (installed_[signal]) ::sigaction(signal, &previous_[signal], nullptr);
        SignalTargets::runningProgram = nullptr;
        ::sigprocmask(SIG_SETMASK, &mask_, nullptr);  // what came meanwhile takes its effect now
    }
    SharedSignals(const SharedSignals&) = delete;
    SharedSignals& operator=(const SharedSignals&) = delete;

    // The mask the program starts with: ours as it was.
    const sigset_t& startMask() const { return mask_; }

    // From here until hold(), signals are passed on to child.
    void started(pid_t child) {
        child_ = child;
        ::sigprocmask(SIG_SETMASK, &mask_, nullptr);
    }
    void hold() { ::sigprocmask(SIG_BLOCK, &signals_, nullptr); }

private:
    static void onSignal(int signal, siginfo_t* info, void* context) {
        const int savedErrno = errno;
        SharedSignals& self = *SignalTargets::runningProgram;
        if (signal == SIGTSTP) {
            self.stop(info, context);
        } else if (signal == SIGCONT) {
            self.passOn(signal, info, context);
            self.resume();
        } else {
            self.end(signal, info, context);
        }
        errno = savedErrno;
    }

    void end(int signal, siginfo_t* info, void* context) {
        if (child_ > 0) {
            ::kill(child_, signal);
            ::kill(child_, SIGCONT);  // a stopped program takes it too
            waitBriefly();
            ::unlink(writes_.c_str());
        }
        loan_.takeBack();
        passOn(signal, info, context);
    }

    void stop(siginfo_t* info, void* context) {
        if (child_ > 0) ::kill(child_, SIGTSTP);
        if (hasHandler(SIGTSTP)) {
            passOn(SIGTSTP, info, context);  // returns once continued
        } else {
            // Stops here, as the default would, with the terminal as we found it.
            loan_.takeBack();
            struct sigaction standard {};
            struct sigaction ours {};
            standard.sa_handler = SIG_DFL;
            ::sigaction(SIGTSTP, &standard, &ours);
            ::raise(SIGTSTP);
            sigset_t stop;
            sigemptyset(&stop);
            sigaddset(&stop, SIGTSTP);
            ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
            ::sigprocmask(SIG_BLOCK, &stop, nullptr);
            ::sigaction(SIGTSTP, &ours, nullptr);
        }
        resume();
    }

    void resume() {
        if (child_ > 0) ::kill(child_, SIGCONT);
        loan_.lendAgain();  // over the key mode a continue takes back
    }

    bool hasHandler(int signal) const {
        const struct sigaction& before = previous_[signal];
        return (before.sa_flags & SA_SIGINFO) != 0 || (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN);
    }

    // What the signal would have done without us: the handler that was
    // there, or the default, which takes effect when this handler returns.
    void passOn(int signal, siginfo_t* info, void* context) {
        const struct sigaction& before = previous_[signal];
        if (before.sa_flags & SA_SIGINFO) {
            before.sa_sigaction(signal, info, context);
        } else if (hasHandler(signal)) {
            before.sa_handler(signal);
        } else if (signal != SIGCONT) {
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        }
    }

    // Until the program has ended (left unreaped) or the time is up.
    void waitBriefly() const {
        for (int step = 0; step < endingWaitSteps; ++step) {
            siginfo_t ended{};
            if (::waitid(P_PID, static_cast<id_t>(child_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                ended.si_pid == child_)
                return;
            const timespec pause{0, endingWaitStepNs};
            ::nanosleep(&pause, nullptr);
        }
    }

    TerminalLoan& loan_;
    std::string writes_;
    pid_t child_ = 0;
    sigset_t signals_{};
    sigset_t mask_{};
    struct sigaction previous_[NSIG] {};
    bool installed_[NSIG] = {};
};

namespace {

ProgramEnd runAndWait(const char* program, const SystemPath& argument, const SystemPath& writes, TerminalLoan& loan) {
    if (argument.holdsNul() || writes.holdsNul()) return {ProgramEnd::How::notStarted, EINVAL};
    std::string path = argument.bytes();
    std::string written = writes.bytes();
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

    SharedSignals signals(loan, std::move(written));
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &signals.startMask());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child;
    const int error = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp tries every folder of PATH: ENOENT means none held it.
    if (error != 0) return {error == ENOENT ? ProgramEnd::How::notFound : ProgramEnd::How::notStarted, error};
    signals.started(child);

    // Waited for without being reaped, so that no signal is passed on to
    // another process that took its number meanwhile.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) return {ProgramEnd::How::lost, errno};
    }
    signals.hold();
    int status;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {ProgramEnd::How::lost, errno};
    }
    if (WIFSIGNALED(status)) return {ProgramEnd::How::signalled, WTERMSIG(status)};
    return {ProgramEnd::How::exited, WEXITSTATUS(status)};
}

}  // namespace

ProgramEnd runProgram(const char* program, const SystemPath& argument, const SystemPath& writes, Terminal* terminal) {
    TerminalLoan loan(terminal);
    return runAndWait(program, argument, writes, loan);
}

const char* programSearchPlaces() { return "on PATH"; }
