#pragma once

class apstring;

// Writes the value of every "nickname = " line of the INI file
// <dataRoot><folder>\<name>.ini to <name>.txt in the current directory,
// one per line, in file order. A binary INI file goes through the
// converter first. Problems are reported on standard error once the
// console shows "Done!"; the result is false when there were any.
bool exportFile(const apstring& folder, const apstring& name);
