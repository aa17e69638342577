#pragma once
// What reading the Windows console asks of its readers: the file reads
// (files_win32.cpp) and the keyboard's typed lines (app/console).

#include <cstddef>

// A console takes reads of moderate size only: at most this many bytes.
// The console passes a read through a buffer of 64 KiB that it shares
// with its other callers, and fails one larger than what is free there
// (ERROR_NOT_ENOUGH_MEMORY): 16 KiB, a quarter of it, stays well below.
inline constexpr std::size_t consoleReadLimit = 16 * 1024;
