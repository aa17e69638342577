#pragma once
// Conversions between the program's UTF-8 and what Windows speaks: UTF-16
// for the wide calls, and the code pages of the byte calls and consoles.
// Windows only, defined in encoding_win32.cpp beside the System calls that
// use code pages and the console (System::listTextToUtf8, System::showText).

#include <string>
#include <string_view>
#include <windows.h>

// UTF-8 to UTF-16 and back. Ill-formed input becomes U+FFFD.
std::wstring wideOf(const char* text, std::size_t size);
inline std::wstring wideOf(const std::string& text) { return wideOf(text.data(), text.size()); }
std::string utf8Of(const wchar_t* text, std::size_t size);
inline std::string utf8Of(const std::wstring& text) { return utf8Of(text.data(), text.size()); }

// Text in a code page to UTF-8, and UTF-8 to a code page (characters the
// code page lacks become its default character, usually '?').
std::string utf8FromCodePage(UINT codePage, std::string_view text);
std::string codePageFromUtf8(UINT codePage, const char* text, std::size_t size);
std::string codePageFromWide(UINT codePage, const wchar_t* text, std::size_t size);
