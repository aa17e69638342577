#pragma once

class apstring;
class TextStream;

// Writes the value of every "nickname = " line of the INI file
// <dataRoot><folder>\<name>.ini to <name>.txt in the current directory,
// one per line, in file order. A binary INI file goes through the
// converter first. Problems are reported on standard error once the
// console shows "Done!"; the result is false when there were any.
//
// An output that would land outside the current folder, on a device, or
// on a file the run is reading is refused before anything is emptied.
// dataRoot is the game's DATA folder, ending in a separator; the names
// below it are matched as pathBelow matches them.
bool exportFile(const apstring& dataRoot, const apstring& folder, const apstring& name);

// Marks the file open in stream, and whatever file name names at the time
// of each export, as ones that no export may write over (the list file,
// read for the whole run). Standard input, when it is a file, is never
// written over either.
void protectFromExports(const TextStream& stream, const apstring& name);
