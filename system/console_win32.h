#pragma once
// What the Windows console asks of its readers and writers: the file reads
// (files_win32.cpp), the typed lines read as characters
// (terminal_win32.cpp) and the text shown on a console (encoding_win32.cpp).

#include <cstddef>

// A console takes reads and writes of moderate size only. It passes each
// through a buffer of 64 KiB that it shares with its other callers, and
// fails one larger than what is free there (ERROR_NOT_ENOUGH_MEMORY):
// 16 KiB, a quarter of it, stays well below.
inline constexpr std::size_t consoleReadLimit = 16 * 1024;                            // bytes
inline constexpr std::size_t consoleWriteLimit = consoleReadLimit / sizeof(wchar_t);  // wide characters
