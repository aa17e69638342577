#pragma once
// May an export's output be written, and how is it opened: the one home of
// that answer. It holds the files the run reads, which no export may write
// over (ProtectedFiles), and the guard of one export's output
// (OutputGuard): the output's place by its name before anything is
// opened; its open, as it is, made new, by its name, or refused, with the
// reason its problem line gives; links, told by the identity of what they
// lead to; whether an output opened as it is is the converter's text; and
// the check after converting. Everything it looks at it looks at through
// the System seam, where an output lies and links the system hides too;
// device names and which names are told apart without looking are rules of
// names alone (system/output_place.h).

#include <vector>

#include "system/files.h"
#include "system/system.h"
#include "system/system_path.h"

class System;
class TextStream;

// The files the run reads for its whole length, which no export may write
// over: each by the identity of the file opened and by its name, since a
// name may come to stand for another file meanwhile (an editor saves by
// writing a new file and renaming it over the old); and standard input,
// when it is a file.
class ProtectedFiles {
public:
    // Standard input, when it is a file, is protected from the start.
    explicit ProtectedFiles(System& system);
    void add(const TextStream& stream, const SystemPath& name);
    // Whether file, opened by the name openedAs in the current folder
    // without following a link, is one of them. A file with one name is
    // not what another name, which is no link, leads to: where the names
    // are told apart without looking, that look is spared. file.links is
    // 0 when the count is not known.
    bool contains(const FileStatus& file, const SystemPath& openedAs) const;

private:
    // A protected name, and whether it was a link when the run began (a
    // link's target may be saved again under a name of its own).
    struct Name {
        SystemPath path;
        bool mayBeLink;
    };
    System& system_;
    std::vector<FileId> opened_;
    std::vector<Name> names_;
};

// How an export's output is opened.
struct OutputOpening {
    enum class Way {
        asItIs,      // an existing regular file, opened without being emptied yet
        createdNew,  // made new: no file the run reads
        notOpened,   // to be created by its name, which was checked where the open could not tell
        refused,     // not to be written at all
    };
    Way way = Way::notOpened;
    OwnedFile file;                 // the file opened, as it is or made new
    FileStatus existing;            // what the file opened as it is was
    const char* refusal = nullptr;  // why it is refused, as the problem line says
};

// The guard of an export's output. Each refusal is the reason the problem
// line "will not write" gives, or nullptr when the output may be written.
class OutputGuard {
public:
    OutputGuard(const ProtectedFiles& protectedFiles, System& system);

    // Before anything is opened: an output whose name may lead where no
    // export writes (outside the current folder, a device, no regular
    // file). nullptr too when the open itself will tell.
    const char* refusalBeforeOpening(const SystemPath& outputPath) const;
    // Opens the output at outputPath, for an export whose input, at
    // inputPath, is input (which may have failed to open).
    OutputOpening open(const SystemPath& outputPath, const SystemPath& inputPath, const TextStream& input) const;
    // For a binary input: an output opened as it is, existing, that is the
    // converter's text (a link makes them one file).
    const char* refusalOfConvertedText(const FileId& existing, const SystemPath& inputPath) const;
    // After converting: an output that a link made the converted text that
    // input now reads.
    const char* refusalAfterConverting(const SystemPath& outputPath, const TextStream& input) const;

private:
    // The answer for an output opened as it was, and for one that is to be
    // created by its name.
    OutputOpening openingOfExisting(OwnedFile output, const SystemPath& outputPath, const SystemPath& inputPath,
                                    const TextStream& input) const;
    OutputOpening openingByName(const SystemPath& outputPath, const SystemPath& inputPath,
                                const TextStream& input) const;
    bool outputIsRead(const SystemPath& outputPath, const SystemPath& inputPath, const TextStream& input) const;

    const ProtectedFiles& protectedFiles_;
    System& system_;
};
