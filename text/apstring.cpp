#include "text/apstring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <string>

#include "text/escaped.h"

namespace {

constexpr std::int64_t maxSize = std::numeric_limits<std::int32_t>::max();

FatalEndWait fatalEndWait = nullptr;
FatalMessageShow fatalMessageShow = nullptr;

// The end of a run that cannot go on, once its message is on standard
// error (after what standard output held): the wait for a key at a console,
// if the program set one, then exit, which puts the terminal back (its
// atexit function) and flushes the rest. Nothing here allocates, as it also
// ends a run that has run out of memory.
[[noreturn]] void endFatally() {
    std::fflush(stderr);
    waitAtFatalEnd();
    std::exit(1);
}

[[noreturn]] void fatalTooLong(std::int64_t wanted) {
    std::fflush(stdout);
    std::fprintf(stderr, "string too long: %lld characters do not fit in a string\n",
                 static_cast<long long>(wanted));
    endFatally();
}

// Kept from the start and given back when memory runs out, so that the end
// of the run (the C library's output, the terminal's put back) finds room.
char* outOfMemoryReserve = nullptr;
constexpr std::size_t outOfMemoryReserveSize = std::size_t{64} * 1024;

// Called by every failed allocation, in place of throwing: a line longer
// than memory allows (listed, typed or read from a file) ends the run as a
// line too long for a string does.
void fatalOutOfMemory() {
    static bool ending = false;
    if (ending) std::_Exit(1);  // the end itself found no memory
    ending = true;
    delete[] outOfMemoryReserve;
    outOfMemoryReserve = nullptr;
    std::fflush(stdout);
    std::fprintf(stderr, "out of memory: the text being read does not fit in the memory the program may use (a "
                         "line of the list, a typed line or a line of a file may be that long); shorten the line, "
                         "or let the program use more memory\n");
    endFatally();
}

std::int32_t checkedLength(std::size_t n) {
    if (n > static_cast<std::size_t>(maxSize - 1)) fatalTooLong(static_cast<std::int64_t>(n));
    return static_cast<std::int32_t>(n);
}

char* allocate(std::int32_t capacity) { return new char[static_cast<std::size_t>(capacity)]; }

}  // namespace

std::int32_t grownCapacity(std::int32_t n, std::int32_t m, std::int32_t capacity) {
    const std::int64_t needed = std::int64_t{n} + m + 1;
    if (needed > maxSize) fatalTooLong(needed - 1);
    if (needed <= capacity) return capacity;
    // A single character doubles the new size, so that a value built one
    // character at a time is copied only a logarithmic number of times.
    const std::int64_t grown = m == 1 ? 2 * needed : needed;
    return static_cast<std::int32_t>(grown < maxSize ? grown : maxSize);
}

// The value is shown as a name is on the console: as the characters it
// holds, its control characters escaped, since it may be a line of the list.
std::string indexMessage(std::int32_t k, const apstring& value) {
    std::string message = "index out of range: " + std::to_string(k) + " string: ";
    appendEscaped(message, value.view());
    message += '\n';
    return message;
}

void endOnOutOfMemory() {
    if (outOfMemoryReserve == nullptr) outOfMemoryReserve = new char[outOfMemoryReserveSize];
    std::set_new_handler(fatalOutOfMemory);
}

void fatalIndex(std::int32_t k, const apstring& value) {
    std::fflush(stdout);
    const std::string message = indexMessage(k, value);
    if (fatalMessageShow != nullptr)
        fatalMessageShow(message);
    else
        std::fwrite(message.data(), 1, message.size(), stderr);
    endFatally();
}

void setFatalMessageShow(FatalMessageShow show) { fatalMessageShow = show; }

void setFatalEndWait(FatalEndWait wait) { fatalEndWait = wait; }

// Taken before it is called: a fatal end inside the wait ends at once.
void waitAtFatalEnd() {
    const FatalEndWait wait = fatalEndWait;
    fatalEndWait = nullptr;
    if (wait != nullptr) wait();
}

apstring::apstring() : length_(0), capacity_(1), buffer_(allocate(1)) { buffer_[0] = '\0'; }

apstring::apstring(const char* bytes, std::int32_t n)
    : length_(n), capacity_(n + 1), buffer_(allocate(n + 1)) {
    std::memcpy(buffer_, bytes, static_cast<std::size_t>(n));
    buffer_[n] = '\0';
}

apstring::apstring(const char* text) : apstring(text, checkedLength(std::strlen(text))) {}

apstring::apstring(const apstring& other) : apstring(other.buffer_, other.length_) {}

apstring::apstring(apstring&& other) noexcept
    : length_(other.length_), capacity_(other.length_ + 1), buffer_(other.buffer_) {
    if (buffer_ == other.emptied_) buffer_ = emptied_;  // empty: the same one byte, here
    other.becomeEmptied();
}

apstring::~apstring() { release(); }

void apstring::release() noexcept {
    if (buffer_ != emptied_) delete[] buffer_;
}

void apstring::becomeEmptied() noexcept {
    length_ = 0;
    capacity_ = 1;
    buffer_ = emptied_;
    emptied_[0] = '\0';
}

void apstring::assign(const char* bytes, std::int32_t n) {
    if (capacity_ < n + 1) {
        char* fresh = allocate(n + 1);
        std::memcpy(fresh, bytes, static_cast<std::size_t>(n));
        release();
        buffer_ = fresh;
        capacity_ = n + 1;
    } else {
        std::memmove(buffer_, bytes, static_cast<std::size_t>(n));  // bytes may be our own
    }
    length_ = n;
    buffer_[n] = '\0';
}

apstring& apstring::operator=(const apstring& other) {
    if (this != &other) assign(other.buffer_, other.length_);
    return *this;
}

// As a copy would: a buffer that is big enough is kept, and the other
// keeps its own, emptied; otherwise the other's buffer is taken over with
// the capacity a fresh buffer would have.
apstring& apstring::operator=(apstring&& other) noexcept {
    if (this == &other) return *this;
    if (other.length_ < capacity_) {
        std::memcpy(buffer_, other.buffer_, static_cast<std::size_t>(other.length_));
        length_ = other.length_;
        buffer_[length_] = '\0';
        other.length_ = 0;
        other.buffer_[0] = '\0';
        return *this;
    }
    // other.length_ >= capacity_ >= 1: other's buffer is on the heap.
    release();
    length_ = other.length_;
    capacity_ = other.length_ + 1;
    buffer_ = other.buffer_;
    other.becomeEmptied();
    return *this;
}

apstring& apstring::operator=(const char* text) {
    if (*text == '\0') {  // emptying a value is the line reader's first step
        length_ = 0;
        buffer_[0] = '\0';
        return *this;
    }
    assign(text, checkedLength(std::strlen(text)));
    return *this;
}

apstring& apstring::operator=(char c) {
    assign(&c, 1);
    return *this;
}

void apstring::appendBytes(const char* bytes, std::int32_t n, std::int32_t newCapacity) {
    if (newCapacity != capacity_) {
        char* fresh = allocate(newCapacity);
        std::memcpy(fresh, buffer_, static_cast<std::size_t>(length_));
        release();
        buffer_ = fresh;
        capacity_ = newCapacity;
    }
    std::memcpy(buffer_ + length_, bytes, static_cast<std::size_t>(n));
    length_ += n;
    buffer_[length_] = '\0';
}

apstring& apstring::append(const apstring& other) {
    if (this == &other) {
        // The copy is what makes appending a value to itself safe: growing
        // the buffer releases the bytes that other points to.
        const apstring copy(other);  // NOLINT(performance-unnecessary-copy-initialization)
        return append(copy);
    }
    appendBytes(other.buffer_, other.length_, grownCapacity(length_, other.length_, capacity_));
    return *this;
}

apstring& apstring::append(char c) {
    appendBytes(&c, 1, grownCapacity(length_, 1, capacity_));
    return *this;
}

apstring& apstring::appendChars(std::string_view bytes) {
    return appendChars(bytes.data(), checkedLength(bytes.size()));
}

apstring& apstring::appendChars(const char* bytes, std::int32_t n) {
    if (n <= 0) return *this;
    if (n < capacity_ - length_) {  // fits: the usual case for a reused line
        std::memcpy(buffer_ + length_, bytes, static_cast<std::size_t>(n));
        length_ += n;
        buffer_[length_] = '\0';
        return *this;
    }
    // Play the one-character growth rule forward without copying: fill the
    // room there is, grow as append(char) would when full, repeat.
    std::int32_t len = length_;
    std::int32_t cap = capacity_;
    std::int32_t left = n;
    while (left > 0) {
        const std::int32_t room = cap - 1 - len;
        if (left <= room) break;
        len += room;
        left -= room;
        cap = grownCapacity(len, 1, cap);
        ++len;
        --left;
    }
    appendBytes(bytes, n, cap);
    return *this;
}

char apstring::at(std::int32_t k) const {
    if (k < 0 || k >= length_) fatalIndex(k, *this);
    return buffer_[k];
}

char& apstring::at(std::int32_t k) {
    if (k < 0 || k >= length_) fatalIndex(k, *this);
    return buffer_[k];
}

apstring apstring::substring(std::int32_t pos, std::int32_t count) const {
    if (pos < 0) pos = 0;
    if (pos >= length_ || count <= 0) return apstring();
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{pos} + count - 1, length_ - 1);
    return apstring(buffer_ + pos, static_cast<std::int32_t>(last - pos + 1));
}

std::int32_t apstring::find(const apstring& needle) const {
    for (std::int32_t k = 0; k <= length_ - needle.length_; ++k) {
        if (std::memcmp(buffer_ + k, needle.buffer_, static_cast<std::size_t>(needle.length_)) == 0)
            return k;
    }
    return -1;
}

std::int32_t apstring::find(char c) const {
    const void* hit = std::memchr(buffer_, c, static_cast<std::size_t>(length_));
    return hit ? static_cast<std::int32_t>(static_cast<const char*>(hit) - buffer_) : -1;
}

int compare(const apstring& a, const apstring& b) {
    const std::int32_t common = a.length() < b.length() ? a.length() : b.length();
    const int byBytes = std::memcmp(a.text(), b.text(), static_cast<std::size_t>(common));
    if (byBytes != 0) return byBytes;
    return a.length() < b.length() ? -1 : a.length() > b.length() ? 1 : 0;
}

apstring operator+(const apstring& left, const apstring& right) {
    apstring result(left);
    result.append(right);
    return result;
}

apstring operator+(char left, const apstring& right) {
    apstring result;
    result = left;
    result.append(right);
    return result;
}

apstring operator+(const apstring& left, char right) {
    apstring result(left);
    result.append(right);
    return result;
}

std::ostream& operator<<(std::ostream& out, const apstring& value) {
    return out.write(value.text(), value.length());
}
