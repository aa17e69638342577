#pragma once
// May an export's output be written, and how is it opened: the one home of
// that answer. It holds the files the run reads and no export may write
// over (ProtectedFiles), the reasons an output is refused as the problem
// lines give them, and the looks by identity that tell an output from a
// file being read. Where an output lies by its name, and the name rules of
// each platform, are its platform part (output_place.h, with
// output_place_posix.cpp and output_place_win32.cpp).

#include <vector>

#include "system/files.h"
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
    bool hold(const FileStatus& file, const SystemPath& openedAs) const;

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

// The reasons an output is refused, as its problem line gives them.
extern const char outsideRefusal[];
extern const char notRegularRefusal[];
extern const char readRefusal[];

// Why an output placed by its name may not be written there, or nullptr.
const char* refusalOfPlace(const SystemPath& outputPath);

// Whether stream is open on the file id.
bool isOpenIn(const TextStream& stream, const FileId& id);

// Whether path names the file id, by whatever name or link.
bool pathIs(System& system, const SystemPath& path, const FileId& id);
