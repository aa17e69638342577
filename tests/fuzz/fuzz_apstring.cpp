// apstring against std::string, operation by operation as the fuzzer
// picks them, with the buffer sizes of the capacity rules kept in a model.

#include <algorithm>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "text/apstring.h"

namespace {

std::string textOf(const apstring& value) { return std::string(value.view()); }

// Capacity after appending m characters to a value of length n.
std::int32_t grown(std::int32_t n, std::int32_t m, std::int32_t capacity) {
    if (n + m < capacity) return capacity;
    return m == 1 ? 2 * (n + m + 1) : n + m + 1;
}

int sign(int x) { return (x > 0) - (x < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto byte = [&]() -> int { return at < size ? data[at++] : 0; };
    auto piece = [&]() {  // a short run of the input's bytes
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(byte() % 12), size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    };
    auto valueOf = [](const std::string& s) {
        apstring value;
        value.appendChars(s);
        return value;
    };

    apstring value;
    std::string model;
    std::int32_t capacity = 1;
    while (at < size && model.size() < 4096) {
        switch (byte() % 9) {
        case 0: {  // append another value
            const std::string s = piece();
            capacity = grown(static_cast<std::int32_t>(model.size()), static_cast<std::int32_t>(s.size()), capacity);
            value.append(valueOf(s));
            model += s;
            break;
        }
        case 1: {  // append the value to itself
            capacity = grown(static_cast<std::int32_t>(model.size()), static_cast<std::int32_t>(model.size()), capacity);
            value.append(value);
            model += model;
            break;
        }
        case 2: {  // one character
            const char c = static_cast<char>(byte());
            capacity = grown(static_cast<std::int32_t>(model.size()), 1, capacity);
            value.append(c);
            model += c;
            break;
        }
        case 3: {  // a run, as one character at a time would
            const std::string s = piece();
            for (std::size_t i = 0; i < s.size(); ++i)
                capacity = grown(static_cast<std::int32_t>(model.size() + i), 1, capacity);
            value.appendChars(s);
            model += s;
            break;
        }
        case 4: {  // assign text (stops at a NUL, as C text does)
            std::string s = piece();
            s = s.substr(0, s.find('\0'));
            const std::int32_t n = static_cast<std::int32_t>(s.size());
            if (capacity < n + 1) capacity = n + 1;
            value = s.c_str();
            model = s;
            break;
        }
        case 5: {  // substring, clamped
            const std::int32_t pos = byte() - 128;
            const std::int32_t count = byte() - 128;
            const apstring part = value.substring(pos, count);
            const std::int32_t n = static_cast<std::int32_t>(model.size());
            const std::int32_t from = std::max(pos, 0);
            std::string expected;
            if (from < n && count > 0) {
                const std::int32_t last = std::min<std::int32_t>(from + count - 1, n - 1);
                if (last >= from) expected = model.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(last - from + 1));
            }
            FUZZ_CHECK(textOf(part) == expected);
            FUZZ_CHECK(part.capacity() == part.length() + 1);
            break;
        }
        case 6: {  // find a run and a character
            const std::string needle = piece();
            const std::size_t hit = model.find(needle);
            FUZZ_CHECK(value.find(valueOf(needle)) == (hit == std::string::npos ? -1 : static_cast<std::int32_t>(hit)));
            const char c = static_cast<char>(byte());
            const std::size_t charHit = model.find(c);
            FUZZ_CHECK(value.find(c) == (charHit == std::string::npos ? -1 : static_cast<std::int32_t>(charHit)));
            break;
        }
        case 7: {  // comparison
            const std::string other = piece();
            FUZZ_CHECK(sign(compare(value, valueOf(other))) == sign(model.compare(other)));
            FUZZ_CHECK((value == valueOf(other)) == (model == other));
            break;
        }
        case 8: {  // copy and assign a copy; move away and back
            const apstring copy(value);
            FUZZ_CHECK(textOf(copy) == model && copy.capacity() == copy.length() + 1);
            apstring target;
            target = copy;
            FUZZ_CHECK(textOf(target) == model);
            const apstring& same = value;
            value = same;  // assigning a value to itself changes nothing
            FUZZ_CHECK(value.capacity() == capacity);
            // A move has a copy's capacity, and leaves the value moved
            // from empty: moved back, the value has a copy's capacity too.
            apstring moved(std::move(value));
            FUZZ_CHECK(textOf(moved) == model && moved.capacity() == moved.length() + 1);
            FUZZ_CHECK(value.length() == 0 && value.text()[0] == '\0');  // NOLINT(bugprone-use-after-move)
            value = std::move(moved);
            FUZZ_CHECK(moved.length() == 0 && moved.text()[0] == '\0');  // NOLINT(bugprone-use-after-move)
            capacity = static_cast<std::int32_t>(model.size()) + 1;
            break;
        }
        }
        FUZZ_CHECK(textOf(value) == model);
        FUZZ_CHECK(value.capacity() == capacity);
        FUZZ_CHECK(value.text()[value.length()] == '\0');
    }
    return 0;
}
