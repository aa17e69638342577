// A stand-in for the converter of binary INI files, for tests and the demo
// only: it knows a format of our own, not the game's. Its "binary" file is
// a text whose first four non-whitespace characters are the magic; what
// follows them is the text form, which it writes to <path>.txt, the way the
// real converter writes its output beside the file it was given.
//
// With BINI_STANDIN_LOG set, each run appends to that file the number of
// arguments it got and every argument, each ended by a NUL byte, so that
// tests can see what arrived.
//
// Tests make it fail the ways a real converter can, through the environment:
//   BINI_STANDIN_WRITE=no     write no text file
//   BINI_STANDIN_STDERR=text  print text on standard error
//   BINI_STANDIN_EXIT=n       end with exit status n (0x.. for hex) after its work
//   BINI_STANDIN_SIGNAL=n     end by raising signal n after its work
//   BINI_STANDIN_SLEEP_MS=n   take n milliseconds before it starts
//   BINI_STANDIN_WAIT_MS=n    wait n milliseconds after writing its text,
//                             before it ends (a slow converter to end or stop)
//   BINI_STANDIN_READ_LINE=1  first read a line from standard input (and
//                             record it in the log, after the arguments)
//   BINI_STANDIN_FDS=path     write the descriptors it was given, one
//                             "number target" a line (where /proc tells)
//   BINI_STANDIN_IGNORE_ENDING=1  ignore SIGTERM, SIGINT and SIGHUP, and
//                             on Windows the console's control events (a
//                             converter that will not end when asked)
//   BINI_STANDIN_STARTED=path  create that file once it has started (and
//                             ignores what it was asked to), before it
//                             sleeps
//   BINI_STANDIN_AWAIT=path   once started (and STARTED said so), wait
//                             until that file exists: a test acts while the
//                             run waits for the converter
//   BINI_STANDIN_TERMINAL=path  write the settings of the terminal on its
//                             standard input, as "iflag lflag suspend"
//                             in decimal (POSIX; nothing without one)
//   BINI_STANDIN_CWD=path     write the folder it was started in
//   BINI_STANDIN_JOB=path     Windows: at its very start, write "in a job" or
//                             "in no job" (whether it runs in a job object yet)
//   BINI_STANDIN_PAD_MB=n     add n MiB of comment lines to its text (a large
//                             text, whose scan takes a while)
//   BINI_STANDIN_HOLD_TEXT=1  keep its text open while it waits (on Windows
//                             without delete sharing: it cannot be deleted)
//   BINI_STANDIN_HOLDER=path  Windows: once its text is written, start a
//                             helper, a copy of itself, that ignores the
//                             console's control events, opens the text
//                             without delete sharing, creates path and
//                             then waits BINI_STANDIN_HOLDER_MS (30 s)

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#if __has_include(<termios.h>)
#include <termios.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool readAll(const char* path, std::string& bytes) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, got);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

void logArguments(int argc, char** argv, const std::string& lineRead) {
    const char* log = std::getenv("BINI_STANDIN_LOG");
    if (!log) return;
    if (std::FILE* out = std::fopen(log, "ab")) {
        std::fprintf(out, "%d", argc - 1);
        std::fputc('\0', out);
        for (int i = 1; i < argc; ++i) {
            std::fputs(argv[i], out);
            std::fputc('\0', out);
        }
        if (std::getenv("BINI_STANDIN_READ_LINE")) {
            std::fwrite(lineRead.data(), 1, lineRead.size(), out);
            std::fputc('\0', out);
        }
        std::fclose(out);
    }
}

// Ends the run the way the environment asks for; status otherwise.
int finish(int status) {
    if (const char* text = std::getenv("BINI_STANDIN_STDERR")) std::fprintf(stderr, "%s\n", text);
    std::fflush(nullptr);
    if (const char* signal = std::getenv("BINI_STANDIN_SIGNAL")) std::raise(static_cast<int>(std::strtol(signal, nullptr, 10)));
    if (const char* exitCode = std::getenv("BINI_STANDIN_EXIT"))
        return static_cast<int>(std::strtoul(exitCode, nullptr, 0));
    return status;
}

bool writeWanted() {
    const char* write = std::getenv("BINI_STANDIN_WRITE");
    return !write || std::string(write) != "no";
}

}  // namespace

// The open descriptors and what they lead to, but the one that lists them.
void logDescriptors() {
    const char* path = std::getenv("BINI_STANDIN_FDS");
    if (!path) return;
    std::string lines;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("/proc/", 0) == 0) continue;
        lines += entry.path().filename().string() + " " + target + "\n";
    }
    if (std::FILE* out = std::fopen(path, "wb")) {
        std::fwrite(lines.data(), 1, lines.size(), out);
        std::fclose(out);
    }
}

// What a program run at the terminal finds it set to.
void logTerminal() {
    const char* path = std::getenv("BINI_STANDIN_TERMINAL");
    if (!path) return;
#if __has_include(<termios.h>)
    termios settings{};
    if (tcgetattr(0, &settings) != 0) return;
    if (std::FILE* out = std::fopen(path, "wb")) {
        std::fprintf(out, "%lu %lu %u\n", static_cast<unsigned long>(settings.c_iflag),
                     static_cast<unsigned long>(settings.c_lflag), static_cast<unsigned>(settings.c_cc[VSUSP]));
        std::fclose(out);
    }
#endif
}

// Where it runs: its working folder.
void logWorkingFolder() {
    const char* path = std::getenv("BINI_STANDIN_CWD");
    if (!path) return;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (std::FILE* out = std::fopen(path, "wb")) {
        std::fwrite(folder.data(), 1, folder.size(), out);
        std::fclose(out);
    }
}

// Before anything else: whether whoever started it had put it in a job
// object by then (it should be, before it runs at all).
void logJobAtStart() {
#ifdef _WIN32
    const char* path = std::getenv("BINI_STANDIN_JOB");
    if (!path) return;
    BOOL inJob = FALSE;
    const bool known = ::IsProcessInJob(::GetCurrentProcess(), nullptr, &inJob) != 0;
    if (std::FILE* out = std::fopen(path, "wb")) {
        std::fputs(!known ? "unknown" : inJob ? "in a job" : "in no job", out);
        std::fclose(out);
    }
#endif
}

void waitIfAsked() {
    if (const char* wait = std::getenv("BINI_STANDIN_WAIT_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(wait, nullptr, 10)));
}

#ifdef _WIN32
// The helper that holds the text: started by the converter, it outlives
// a Ctrl-C the converter does not.
int holdTextAsHelper(const char* text) {
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    const HANDLE held = ::CreateFileA(text, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    if (std::FILE* out = std::fopen(std::getenv("BINI_STANDIN_HOLDER"), "wb")) std::fclose(out);
    const char* wait = std::getenv("BINI_STANDIN_HOLDER_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(wait ? std::strtol(wait, nullptr, 10) : 30000));
    ::CloseHandle(held);
    return 0;
}

void startHolder(const std::string& text) {
    char self[MAX_PATH];
    if (::GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return;
    std::string command = std::string("\"") + self + "\" --hold \"" + text + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION helper{};
    if (::CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &helper)) {
        ::CloseHandle(helper.hThread);
        ::CloseHandle(helper.hProcess);
    }
}
#endif

#ifdef _WIN32
// Taken: the program goes on. (The system still ends it once its window
// has closed.)
BOOL WINAPI ignoreControl(DWORD) { return TRUE; }
#endif

void ignoreEndingSignalsIfAsked() {
    if (!std::getenv("BINI_STANDIN_IGNORE_ENDING")) return;
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
#ifdef SIGHUP
    std::signal(SIGHUP, SIG_IGN);
#endif
#ifdef _WIN32
    ::SetConsoleCtrlHandler(nullptr, TRUE);  // Ctrl-C
    ::SetConsoleCtrlHandler(ignoreControl, TRUE);  // Ctrl-Break, the window closed, logoff, shutdown
#endif
}

void sayStartedIfAsked() {
    if (const char* path = std::getenv("BINI_STANDIN_STARTED"))
        if (std::FILE* out = std::fopen(path, "wb")) std::fclose(out);
}

void awaitFileIfAsked() {
    if (const char* path = std::getenv("BINI_STANDIN_AWAIT"))
        while (!std::filesystem::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// What a converter that asks something would take from standard input.
std::string readLineIfAsked() {
    const char* ask = std::getenv("BINI_STANDIN_READ_LINE");
    if (!ask) return "";
    std::string line;
    for (int c; (c = std::getchar()) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
}

int main(int argc, char** argv) {
    logJobAtStart();
#ifdef _WIN32
    if (argc == 3 && std::string(argv[1]) == "--hold") return holdTextAsHelper(argv[2]);
#endif
    ignoreEndingSignalsIfAsked();
    logWorkingFolder();
    sayStartedIfAsked();
    awaitFileIfAsked();
    logTerminal();
    if (const char* sleep = std::getenv("BINI_STANDIN_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(sleep, nullptr, 10)));
    logDescriptors();
    logArguments(argc, argv, readLineIfAsked());
    if (argc != 2) {
        std::fprintf(stderr, "usage: bini FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    std::string bytes;
    if (!readAll(path.c_str(), bytes)) {
        std::fprintf(stderr, "bini: cannot read %s\n", path.c_str());
        return 1;
    }
    if (!writeWanted()) return finish(0);
    std::size_t at = 0;
    for (int magic = 0; magic < 4 && at < bytes.size(); ++at)
        if (!std::isspace(static_cast<unsigned char>(bytes[at]))) ++magic;

    const std::string outPath = path + ".txt";
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "bini: cannot write %s\n", outPath.c_str());
        return 1;
    }
    bool written = std::fwrite(bytes.data() + at, 1, bytes.size() - at, out) == bytes.size() - at;
    if (const char* pad = std::getenv("BINI_STANDIN_PAD_MB")) {
        std::string lines;
        while (lines.size() < 1 << 20) lines += "; a comment line of padding, no nickname in it here\n";
        lines.resize(1 << 20);
        lines.back() = '\n';
        for (long mb = std::strtol(pad, nullptr, 10); mb > 0 && written; --mb)
            written = std::fwrite(lines.data(), 1, lines.size(), out) == lines.size();
    }
    const bool held = std::getenv("BINI_STANDIN_HOLD_TEXT") != nullptr;
    if (held ? std::fflush(out) != 0 : std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "bini: cannot write %s\n", outPath.c_str());
        return 1;
    }
#ifdef _WIN32
    if (std::getenv("BINI_STANDIN_HOLDER")) startHolder(outPath);
#endif
    std::printf("bini: converted %s\n", path.c_str());
    std::fflush(stdout);
    waitIfAsked();
    if (held) std::fclose(out);
    return finish(0);
}
