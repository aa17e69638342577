#pragma once
// Binary INI files: the external converter `bini` writes the text form of
// the file beside it, as <input path>.txt, and the export reads that.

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

// Closes input, runs `bini` on inputPath and waits for it, then reopens
// input on the converted text; inputPath becomes that file's path. A failed
// or missing converter is added to problems. The result tells whether the
// converted text could be opened.
bool convertBinaryIni(TextStream& input, SystemPath& inputPath, Problems& problems, Messages& messages,
                      System& system);
