#pragma once
// The program's console output, with one owner: standard output carries
// the dialogue and the progress of each export, standard error the problem
// lines. Through it the two streams read in order, names show as the
// characters they hold, problem lines are formatted in one place, and a
// write that never arrived is known at the end. Tests give it sinks of
// their own (strings) instead of the process's streams.

#include <string>
#include <string_view>

class apstring;

// "brannoway: " + message + a line end, with every control character of the
// message shown as an escape (\r, \t, \x1b, \xc2\x9b, ...; see escaped.h): a
// name read from a list or typed cannot move the cursor or command the
// terminal.
std::string problemLine(std::string_view message);

class System;

class Messages {
public:
    // On the process's standard output and standard error, through system
    // (which shows the text and tells whether the output is a terminal).
    explicit Messages(System& system);
    // Into strings, read back through out() and err().
    static Messages capturing();

    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    Messages(Messages&&) = default;
    Messages& operator=(Messages&&) = delete;

    // Dialogue text, as it stands.
    void say(std::string_view text);
    // A name, as the characters it holds (on Windows a console shows
    // UTF-8 through its wide calls), its control characters escaped as in a
    // problem line: a name cannot command the terminal.
    void show(const apstring& name);
    // Puts out what was said so far: before a wait for the user, or before
    // another program writes to the same console.
    void flush();
    // Puts it out only at a terminal, where a slow step should show what it
    // is working on; in a pipe the whole line goes out in one write.
    void flushAtTerminal();

    // One problem line, and a run of lines problemLine made; each after
    // what standard output holds so far.
    void problem(std::string_view message);
    void problemLines(const std::string& lines);

    // Whether everything said on standard output arrived; when not, says
    // so in a problem line. For the end of a run.
    bool outputArrived();

    // What a capturing console was given.
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    Messages(System* system, bool outputIsTerminal);
    // Keeps the reason of the first write to standard output that failed.
    void noteOutputError();

    System* system_;  // shows the text; none when capturing
    bool capture_;
    bool outputIsTerminal_;
    int outputError_ = 0;
    std::string out_;
    std::string err_;
};
