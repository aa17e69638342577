#pragma once
// What reading the Windows console asks of its readers: the file reads
// (files_win32.cpp) and the keyboard's typed lines (app/console).

#include <cstddef>

// A console takes reads of moderate size only: at most this many bytes.
inline constexpr std::size_t consoleReadLimit = 16 * 1024;
