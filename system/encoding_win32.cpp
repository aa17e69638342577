#include "system/encoding_win32.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "system/console_win32.h"
#include "system/system.h"
#include "text/apstring.h"

namespace {

// The system converts at most INT_MAX units at a time. Names and lines are
// far below it; a longer text fails as a whole, as a text the code page
// cannot hold does, rather than being cut.
bool fitsOneCall(std::size_t size) { return size <= INT_MAX; }

// The one way bytes in a code page (UTF-8 among them) become UTF-16.
std::wstring wideFromCodePage(UINT codePage, const char* text, std::size_t size) {
    std::wstring wide;
    if (size == 0 || !fitsOneCall(size)) return wide;
    const int length = ::MultiByteToWideChar(codePage, 0, text, static_cast<int>(size), nullptr, 0);
    if (length <= 0) return wide;
    wide.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(codePage, 0, text, static_cast<int>(size), wide.data(), length);
    return wide;
}

}  // namespace

std::wstring wideOf(const char* text, std::size_t size) { return wideFromCodePage(CP_UTF8, text, size); }

std::string utf8Of(const wchar_t* text, std::size_t size) {
    return codePageFromWide(CP_UTF8, text, size);
}

std::string codePageFromWide(UINT codePage, const wchar_t* text, std::size_t size) {
    std::string bytes;
    if (size == 0 || !fitsOneCall(size)) return bytes;
    const int length =
        ::WideCharToMultiByte(codePage, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return bytes;
    bytes.resize(static_cast<std::size_t>(length));
    ::WideCharToMultiByte(codePage, 0, text, static_cast<int>(size), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::string utf8FromCodePage(UINT codePage, std::string_view text) {
    return utf8Of(wideFromCodePage(codePage, text.data(), text.size()));
}

std::string codePageFromUtf8(UINT codePage, const char* text, std::size_t size) {
    const std::wstring wide = wideOf(text, size);
    return codePageFromWide(codePage, wide.data(), wide.size());
}

bool System::guessesUnmarkedListEncoding() { return true; }

// A list that is not UTF-8 was written in the ANSI code page, as Notepad
// and the byte calls of other programs write it.
void System::listTextToUtf8(apstring& text, ListEncoding encoding) {
    if (encoding != ListEncoding::codePage) return;
    const std::string utf8 = utf8FromCodePage(CP_ACP, text.view());
    text = "";
    text.appendChars(utf8);
}

namespace {

bool isAscii(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

}  // namespace

// ASCII goes out through the C library like every other output. Anything
// else goes to a console as its characters, through the wide call, with
// each LF as CR LF like the C library's text mode writes it; to a pipe or
// a file it goes in the code page the console shows, or without a console
// the ANSI code page, as the byte output of other Windows programs does.
void System::showText(std::FILE* stream, const char* text, std::size_t size) {
    if (isAscii(text, size)) {
        std::fwrite(text, 1, size, stream);
        return;
    }
    std::fflush(stream);
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (::GetConsoleMode(handle, &mode)) {
        std::wstring wide;
        for (const wchar_t c : wideOf(text, size)) {
            if (c == L'\n') wide += L'\r';
            wide += c;
        }
        for (std::size_t at = 0; at < wide.size();) {
            DWORD put = 0;
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, consoleWriteLimit));
            if (!::WriteConsoleW(handle, wide.data() + at, part, &put, nullptr) || put == 0) break;
            at += put;
        }
        return;
    }
    const UINT consolePage = ::GetConsoleOutputCP();
    const std::string bytes = codePageFromUtf8(consolePage != 0 ? consolePage : CP_ACP, text, size);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}
