#include "system/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "system/caught_signals_posix.h"
#include "system/system.h"
#include "system/terminal_posix.h"
#include "text/escaped.h"

namespace {

// How long the program's family has, once passed a signal that ends ours
// (or once the program itself has ended, for what it left running), to end
// by itself before it is killed: short, the user is waiting.
constexpr long endingWaitMs = 300;
// How long ours waits for the watch (below) to have ended the family.
constexpr long watchWaitMs = endingWaitMs + 3000;
// The watch's parent-death signal: ours has gone, however it ended.
constexpr int oursEnded = SIGHUP;

// In the child, between fork and exec. The reason it could not start goes
// to ours through the pipe, which closes by itself at the exec.
[[noreturn]] void failToStart(int errorPipe, int error) {
    [[maybe_unused]] const ssize_t written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

struct ChildStart {
    const char* program;
    char* const* argv;
    const char* searchPath;   // PATH, for a program named without a folder
    const char* startFolder;  // ours, absolute: where relative PATH entries lead; null if unknown
    const char* writes;       // the file it writes
    pid_t parent;
    const sigset_t* caught;  // by us: the default again for the program
    const sigset_t* mask;    // ours as it was before the run held signals
    bool nullInput;
    int errorPipe;
};

// Tries folder/program, run in folder: a program loads nothing from the
// folder the user runs us in, which is where downloaded mod files are
// unpacked. Returns the exec's error.
int runFrom(const std::string& folder, const ChildStart& start) {
    std::string candidate = folder;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    candidate += start.program;
    if (!folder.empty()) [[maybe_unused]] const int moved = ::chdir(folder.c_str());
    ::execv(candidate.c_str(), start.argv);
    int error = errno;
    if (error == ENOEXEC) {  // a script without "#!": the shell runs it, as execvp would
        std::vector<char*> shell = {const_cast<char*>("sh"), candidate.data()};
        for (char* const* arg = start.argv + 1; *arg != nullptr; ++arg) shell.push_back(*arg);
        shell.push_back(nullptr);
        ::execv("/bin/sh", shell.data());
        error = errno;
    }
    return error;
}

// execvp's search, each candidate run from its own folder. A relative
// PATH entry is taken from our folder, as execvp would take it.
[[noreturn]] void execFromItsFolder(const ChildStart& start) {
    if (const char* const slash = std::strrchr(start.program, '/')) {
        ChildStart named = start;
        named.program = slash + 1;
        const std::string folder(start.program, static_cast<std::size_t>(slash == start.program ? 1 : slash - start.program));
        failToStart(start.errorPipe, runFrom(folder, named));
    }
    int error = ENOENT;
    bool denied = false;
    const std::string path = start.searchPath != nullptr ? start.searchPath : "/bin:/usr/bin";
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        std::string folder = path.substr(from, to - from);
        from = to + 1;
        if (folder.empty()) folder = ".";
        if (folder[0] != '/') {
            if (start.startFolder == nullptr) continue;
            folder.insert(0, "/").insert(0, start.startFolder);
        }
        error = runFrom(folder, start);
        if (error == EACCES) denied = true;
        else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT)
            break;
    }
    failToStart(start.errorPipe, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

[[noreturn]] void startInChild(const ChildStart& start) {
    // The program ends with its watch even when the watch is killed
    // outright. SIGKILL, because a program may ignore any other signal.
    // The watch may have ended before this took effect: then the program
    // is not started.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failToStart(start.errorPipe, errno);
    if (::getppid() != start.parent) ::_exit(127);
    if (start.nullInput) {
        const int fd = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) failToStart(start.errorPipe, errno);
        if (fd != STDIN_FILENO) ::close(fd);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(start.caught, signal) || signal == oursEnded) ::sigaction(signal, &standard, nullptr);
    ::sigprocmask(SIG_SETMASK, start.mask, nullptr);
    execFromItsFolder(start);
}

// The processes below root now: every process of this machine whose parent
// is root or one of them.
std::vector<pid_t> descendantsOf(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // (process, its parent)
    if (DIR* const proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0') continue;
            char statPath[64];
            std::snprintf(statPath, sizeof statPath, "/proc/%ld/stat", pid);
            const int fd = ::open(statPath, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char stat[512];
            const ssize_t got = ::read(fd, stat, sizeof stat - 1);
            ::close(fd);
            if (got <= 0) continue;
            stat[got] = '\0';
            // "pid (name) state ppid ...": the name may hold anything, so from its last ')'
            const char* close = std::strrchr(stat, ')');
            if (close == nullptr) continue;
            // then " state ppid"
            const char* field = close + 1;
            while (*field == ' ') ++field;
            if (*field == '\0' || field[1] != ' ') continue;
            char* parentEnd = nullptr;
            const long parent = std::strtol(field + 2, &parentEnd, 10);
            if (parentEnd != field + 2) parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found = {root};
    for (std::size_t next = 0; next < found.size(); ++next)
        for (const auto& [pid, parent] : parents)
            if (parent == found[next]) found.push_back(pid);
    found.erase(found.begin());
    return found;
}

void signalDescendants(int signal) {
    for (const pid_t pid : descendantsOf(::getpid())) ::kill(pid, signal);
}

long msSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Waits for SIGCHLD (held) for at most ms.
void awaitChildSignal(long ms) {
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    const timespec wait{ms / 1000, (ms % 1000) * 1'000'000};
    ::sigtimedwait(&childEnded, nullptr, &wait);
}

// The watch: a process of ours between ours and the program, which it
// starts and waits for. It is the reaper of every process below it
// (PR_SET_CHILD_SUBREAPER), so that what the program starts stays below it
// even when the program or a script in between has ended: a walk of its
// descendants finds the whole family. It passes on to all of them what ours
// passes it (a signal that ends ours, a stop, a continue), ends them all
// and removes the text when ours ends however that was (its parent-death
// signal, also after SIGKILL) and, once the program has ended, ends what
// it left running.
// Then it ends as the program ended, so that ours learns from it how.
class Watch {
public:
    explicit Watch(const ChildStart& start) : start_(start) {}

    [[noreturn]] void run() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);  // each is taken by the loop below
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || ::prctl(PR_SET_PDEATHSIG, oursEnded) != 0)
            failToStart(start_.errorPipe, errno);
        if (::getppid() != start_.parent) ::_exit(127);
        ChildStart forProgram = start_;
        forProgram.parent = ::getpid();
        program_ = ::fork();
        if (program_ == 0) startInChild(forProgram);
        if (program_ < 0) failToStart(start_.errorPipe, errno);
        ::close(start_.errorPipe);

        sigset_t taken = *start_.caught;
        sigaddset(&taken, SIGCHLD);
        sigaddset(&taken, oursEnded);
        for (;;) {
            const int signal = ::sigwaitinfo(&taken, nullptr);
            if (signal < 0) continue;
            if (::getppid() != start_.parent) {  // ours has ended: nothing may outlive it, nor the text
                killFamily();
                ::unlink(start_.writes);
                endAsTheProgram();
            }
            if (signal == SIGCHLD) {
                takeChildren(true);
                if (programEnded_) {
                    endFamily(SIGTERM);  // what it left running
                    endAsTheProgram();
                }
            } else if (signal == SIGTSTP) {
                stopWithFamily(SIGTSTP);
            } else if (signal == SIGCONT) {
                signalDescendants(SIGCONT);
            } else if (sigismember(start_.caught, signal)) {
                endFamily(passedOn(signal) ? signal : SIGTERM);
                endAsTheProgram();
            }
        }
    }

private:
    // Reaps what ended below (orphans come here) and notes the program's
    // end; while the family is not being ended, a program stopped (by a
    // signal of its own, or Ctrl-Z) stops the watch too, so that whoever
    // waits for ours sees the stop.
    void takeChildren(bool followStop = false) {
        int status = 0;
        if (!programEnded_ && ::waitpid(program_, &status, WNOHANG | (followStop ? WUNTRACED : 0)) == program_) {
            if (WIFSTOPPED(status)) {
                stopWithFamily(0);
            } else {
                programEnded_ = true;
                programStatus_ = status;
            }
        }
        for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;)
            if (pid == program_) {
                programEnded_ = true;
                programStatus_ = status;
            }
    }

    static bool hasChildren() {
        siginfo_t info{};
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    }

    // Stops, after the family (passed signal, unless 0), until continued;
    // then continues the family.
    static void stopWithFamily(int signal) {
        if (signal != 0) signalDescendants(signal);
        ::kill(::getpid(), SIGSTOP);
        signalDescendants(SIGCONT);
    }

    // Each of the family is passed signal, and what has not ended within
    // the ending wait is killed.
    void endFamily(int signal) {
        takeChildren();
        if (hasChildren()) {
            signalDescendants(signal);
            signalDescendants(SIGCONT);  // a stopped one takes it too
            timespec start{};
            ::clock_gettime(CLOCK_MONOTONIC, &start);
            for (long left; takeChildren(), hasChildren() && (left = endingWaitMs - msSince(start)) > 0;)
                awaitChildSignal(left);
        }
        killFamily();
    }

    // SIGKILL to every descendant until none is left: one that forks
    // meanwhile leaves its child to this process, which finds it next time.
    void killFamily() {
        for (;;) {
            takeChildren();
            if (!hasChildren()) return;
            signalDescendants(SIGKILL);
            awaitChildSignal(10);
        }
    }

    // As the program ended: its exit status, or its signal (without a core
    // of the watch's own).
    [[noreturn]] void endAsTheProgram() const {
        if (programEnded_ && WIFSIGNALED(programStatus_)) {
            const int signal = WTERMSIG(programStatus_);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(signal, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, signal);
            ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
            ::kill(::getpid(), signal);
        }
        ::_exit(programEnded_ && WIFEXITED(programStatus_) ? WEXITSTATUS(programStatus_) : 127);
    }

    const ChildStart& start_;
    pid_t program_ = -1;
    bool programEnded_ = false;
    int programStatus_ = 0;
};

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

// Waits for child to end, SIGCHLD held, for at most waitMs.
bool endsWithin(pid_t child, long waitMs) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int error = 0;
        if (hasEnded(child, error)) return true;
        const long left = waitMs - msSince(start);
        if (left <= 0) return false;
        awaitChildSignal(left);
    }
}

int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A signal that ends ours came while the program runs: the watch is passed
// the same signal, which it passes to the whole family (SIGTERM in place
// of one that is not passed on), killing what has not ended within the ending
// wait. Once the watch has ended, the file the program writes is removed,
// the terminal is put back as the user had it, and ours ends by the signal.
[[noreturn]] void endTogether(int signal, pid_t watch, const std::string& writes, Terminal* terminal) {
    ::kill(watch, signal);
    ::kill(watch, SIGCONT);  // a stopped one takes it too
    if (!endsWithin(watch, watchWaitMs)) ::kill(watch, SIGKILL);
    // Left unreaped: whoever reaps it after us learns how it ended.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(watch), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    removeText(writes.c_str());
    removeTextAtEnd();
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

// A path as the program finds it from another folder.
std::string absolute(const std::string& path, const std::string& folder) {
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    std::string whole = folder;
    whole += '/';
    whole += path;
    return whole;
}

std::string currentFolder() {
    std::string folder(4096, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return "";
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

ProgramEnd runAndWait(const char* program, const SystemPath& argument, const SystemPath& writes, Terminal* terminal,
                      bool inputIsTerminal) {
    if (argument.holdsNul() || writes.holdsNul()) return {ProgramEnd::How::notStarted, EINVAL};
    // The program runs in its own folder: the argument leads from there to
    // the same file.
    const std::string here = currentFolder();
    std::string path = absolute(argument.bytes(), here);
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
    const ChildStart start{program,    argv,           std::getenv("PATH"), here.empty() ? nullptr : here.c_str(),
                           written.c_str(), ::getpid(), &signals.caught(), &held.mask(), !inputIsTerminal,
                           errorPipe[1]};
    const pid_t watch = ::fork();
    if (watch == 0) {
        ::close(errorPipe[0]);
        Watch(start).run();
    }
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (watch < 0) {
        ::close(errorPipe[0]);
        return {ProgramEnd::How::notStarted, forkError};
    }

    // Until it ends (or fails to start), the signals that end, stop or
    // continue ours reach the family too, by way of the watch.
    for (;;) {
        int error = 0;
        if (hasEnded(watch, error)) {
            if (error == 0) break;
            ::close(errorPipe[0]);
            return {ProgramEnd::How::lost, error};
        }
        const int signal = ::sigwaitinfo(&held.held(), nullptr);
        if (signal < 0 || signal == SIGCHLD) continue;
        if (signal == SIGTSTP) {
            ::kill(watch, SIGTSTP);
            if (terminal != nullptr) terminal->release();
            stopHere();
            ::kill(watch, SIGCONT);
            if (terminal != nullptr) terminal->native().resume();
        } else if (signal == SIGCONT) {
            ::kill(watch, SIGCONT);
            if (terminal != nullptr) terminal->native().resume();  // over the key mode a continue takes back
        } else {
            endTogether(signal, watch, writes.bytes(), terminal);
        }
    }
    const int status = reap(watch);
    // Its reason, when it could not be started: by now the pipe holds it,
    // or was closed by the exec.
    int startError = 0;
    const ssize_t got = ::read(errorPipe[0], &startError, sizeof startError);
    ::close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof startError))
        // Every folder of PATH was tried: ENOENT means none held it.
        return {startError == ENOENT ? ProgramEnd::How::notFound : ProgramEnd::How::notStarted, startError};
    if (WIFSIGNALED(status)) return {ProgramEnd::How::signalled, WTERMSIG(status)};
    return {ProgramEnd::How::exited, WEXITSTATUS(status)};
}

}  // namespace

ProgramEnd System::runProgram(const char* program, const SystemPath& argument, const SystemPath& writes) {
    return runAndWait(program, argument, writes, terminal_, standardInputIsTerminal());
}

const char* programSearchPlaces() { return "on PATH"; }
