#pragma once
// Binary INI files: the external converter `bini` writes the text form of
// the file beside it, as <input path>.txt, and the export reads that.

#include <optional>

#include "system/system_path.h"

class Messages;
class System;
class Problems;
class TextStream;

// Where the converter writes the text form of the binary file at
// inputPath: beside it, its name followed by ".txt", exactly. No other
// spelling of that name is looked up: a file that differs in case only is
// not the converter's work, and is neither read nor removed.
SystemPath convertedTextPath(const SystemPath& inputPath);

// What converting gave: the converted text's path once the converter was
// run (what is read from then on, and removed once read, whether or not it
// could be opened), and whether it could be opened. No path when nothing
// was run: the converted text's path is too long, or an old one could not
// be removed. A converter that ended well but left no text to open is the
// caller's to tell: missingText holds why it could not be opened.
struct ConvertedText {
    std::optional<SystemPath> path;
    bool opened = false;
    int missingText = 0;
};

// Closes input, runs `bini` on inputPath and waits for it, then reopens
// input on the converted text. A failed or missing converter is added to
// problems.
ConvertedText convertBinaryIni(TextStream& input, const SystemPath& inputPath, Problems& problems,
                               Messages& messages, System& system);
