#pragma once
// apstring: the one string type of the program. A counted, heap-held,
// NUL-terminated run of bytes whose character access is checked against
// its length; a bad index ends the process (see fatalIndex).
//
// Capacities follow fixed rules so that a value's buffer size depends only
// on how it was produced: see grownCapacity.
//
// Always: capacity() >= length() + 1 and text()[length()] == '\0'.
// Moving is copying without the copy: the value moved to has the length
// and the capacity a copy would have (a move construction length() + 1,
// a move assignment keeps a buffer that is big enough), and takes over the
// other's buffer when it needs one; the bytes that buffer has beyond its
// capacity go unused. The value moved from is empty and stays usable.
// Moves allocate nothing and cannot fail, so containers move values.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class apstring {
public:
    apstring();
    apstring(const char* text);  // NOLINT: implicit on purpose, like a literal
    apstring(const apstring& other);
    apstring(apstring&& other) noexcept;
    ~apstring();

    apstring& operator=(const apstring& other);
    apstring& operator=(apstring&& other) noexcept;
    apstring& operator=(const char* text);
    apstring& operator=(char c);

    // Appends a copy of other (safe when other is *this).
    apstring& append(const apstring& other);
    // Appends one character; a full buffer grows to twice the needed size.
    apstring& append(char c);
    // Appends n bytes, leaving length and capacity exactly as n calls of
    // append(char) would, with one copy: the line readers' step, and the
    // way bytes from elsewhere (a std::string, a typed line) become a value.
    apstring& appendChars(const char* bytes, std::int32_t n);
    // The same for a run of bytes of any size; one too long for a value
    // ends the process as growing past INT32_MAX does.
    apstring& appendChars(std::string_view bytes);

    std::int32_t length() const { return length_; }
    std::int32_t capacity() const { return capacity_; }
    const char* text() const { return buffer_; }
    // The bytes as a view, embedded NULs included; valid until the value changes.
    std::string_view view() const { return {buffer_, static_cast<std::size_t>(length_)}; }

    char at(std::int32_t k) const;
    char& at(std::int32_t k);

    // Characters pos .. pos+count-1, clamped to the value; never fails.
    apstring substring(std::int32_t pos, std::int32_t count) const;

    // First index where needle starts / where c stands, or -1.
    std::int32_t find(const apstring& needle) const;
    std::int32_t find(char c) const;

private:
    apstring(const char* bytes, std::int32_t n);
    void assign(const char* bytes, std::int32_t n);
    void appendBytes(const char* bytes, std::int32_t n, std::int32_t newCapacity);
    // Frees the buffer unless it is emptied_.
    void release() noexcept;
    // After its buffer was taken over: empty, in emptied_.
    void becomeEmptied() noexcept;

    std::int32_t length_;
    std::int32_t capacity_;
    char* buffer_;
    // The buffer of a value whose own was taken over by a move: a move
    // allocates nothing, so it cannot fail.
    char emptied_[1] = {'\0'};
};

// Capacity after appending m characters to a value of length n whose buffer
// holds capacity bytes. The result never exceeds INT32_MAX; a length that
// would no longer fit ends the process with a message (exit status 1).
std::int32_t grownCapacity(std::int32_t n, std::int32_t m, std::int32_t capacity);

// "index out of range: k string: text" and a line end, the text with its
// control characters escaped (see escaped.h).
std::string indexMessage(std::int32_t k, const apstring& value);
// Writes indexMessage to standard error and ends the process with exit
// status 1.
[[noreturn]] void fatalIndex(std::int32_t k, const apstring& value);

// How fatalIndex puts its message on standard error: as its bytes unless
// the program sets a way of its own (the run's System, which shows the
// characters the value holds on a Windows console: app/fatal_end.h).
using FatalMessageShow = void (*)(const std::string& message);
void setFatalMessageShow(FatalMessageShow show);

// From here on an allocation that fails anywhere in the process ends it
// the way a string too long does: a message on standard error, standard
// output flushed, exit status 1 (and the terminal put back at exit).
void endOnOutOfMemory();

// What a fatal end (a bad index, a string too long, memory run out) does after its message
// and before the process ends: nothing unless the program sets one (its
// wait for a key at a console, app/fatal_end.h). Called at most once.
using FatalEndWait = void (*)();
void setFatalEndWait(FatalEndWait wait);
// Calls the wait set, once; the fatal ends of other floors call it too.
void waitAtFatalEnd();

// Byte-wise comparison over the whole length: embedded NULs count.
int compare(const apstring& a, const apstring& b);
inline bool operator==(const apstring& a, const apstring& b) { return compare(a, b) == 0; }
inline bool operator!=(const apstring& a, const apstring& b) { return compare(a, b) != 0; }
inline bool operator<(const apstring& a, const apstring& b) { return compare(a, b) < 0; }
inline bool operator>(const apstring& a, const apstring& b) { return compare(a, b) > 0; }
inline bool operator<=(const apstring& a, const apstring& b) { return compare(a, b) <= 0; }
inline bool operator>=(const apstring& a, const apstring& b) { return compare(a, b) >= 0; }

apstring operator+(const apstring& left, const apstring& right);
apstring operator+(char left, const apstring& right);
apstring operator+(const apstring& left, char right);

std::ostream& operator<<(std::ostream& out, const apstring& value);
