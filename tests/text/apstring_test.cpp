#include "text/apstring.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string bytesOf(const apstring& s) { return std::string(s.view()); }

apstring fromBytes(const std::string& bytes) {
    apstring s;
    s.appendChars(bytes);
    return s;
}

TEST(ApstringCapacity, ConstructionSizesTheBufferToFit) {
    EXPECT_EQ(apstring().capacity(), 1);
    EXPECT_EQ(apstring().text()[0], '\0');
    EXPECT_EQ(apstring("abc").capacity(), 4);

    apstring roomy("abcdefgh");
    roomy = "ab";
    ASSERT_EQ(roomy.capacity(), 9);
    const apstring copy(roomy);
    EXPECT_EQ(copy.capacity(), 3);
    EXPECT_EQ(bytesOf(copy), "ab");
}

TEST(ApstringCapacity, AssignmentKeepsABufferThatIsBigEnough) {
    apstring s("abcde");
    s = "xy";
    EXPECT_EQ(s.capacity(), 6);
    s = "0123456789";
    EXPECT_EQ(s.capacity(), 11);
    s = apstring("q");
    EXPECT_EQ(s.capacity(), 11);
    EXPECT_EQ(bytesOf(s), "q");

    apstring empty;
    empty = 'z';
    EXPECT_EQ(empty.capacity(), 2);
    EXPECT_EQ(bytesOf(empty), "z");
    s = 'z';
    EXPECT_EQ(s.capacity(), 11);
}

TEST(ApstringCapacity, AppendGrowsExactlyOrDoublesForOneCharacter) {
    apstring ab("ab");
    ab.append('c');
    EXPECT_EQ(ab.capacity(), 8);
    EXPECT_EQ(bytesOf(ab), "abc");
    ab.append('d');
    EXPECT_EQ(ab.capacity(), 8);

    apstring s("ab");
    s.append(apstring("cde"));
    EXPECT_EQ(s.capacity(), 6);
    s = "a";
    s.append(apstring("bc"));
    EXPECT_EQ(s.capacity(), 6);  // 3 characters fit in 6 bytes
}

TEST(ApstringCapacity, AppendCharsMatchesAppendingOneByOne) {
    const std::string text(1000, 'x');
    for (const char* start : {"", "a", "abcdefg"}) {
        for (int spare : {0, 1, 5}) {
            for (int n : {0, 1, 2, 3, 7, 16, 17, 999}) {
                apstring oneByOne(start);
                apstring bulk(start);
                for (int i = 0; i < spare; ++i) oneByOne.append('s'), bulk.append('s');
                for (int i = 0; i < n; ++i) oneByOne.append(text[static_cast<std::size_t>(i)]);
                bulk.appendChars(text.data(), n);
                EXPECT_EQ(bulk.capacity(), oneByOne.capacity()) << start << " +" << spare << " +" << n;
                EXPECT_EQ(bytesOf(bulk), bytesOf(oneByOne));
            }
        }
    }
}

TEST(ApstringCapacity, GrowthArithmeticStaysWithin32Bits) {
    constexpr std::int32_t big = INT_MAX - 10;
    EXPECT_EQ(grownCapacity(big, 1, big), INT_MAX);  // doubling is capped, not wrapped
    EXPECT_EQ(grownCapacity(big, 9, big), INT_MAX);
    EXPECT_EQ(grownCapacity(5, 1, 100), 100);
    EXPECT_EXIT(grownCapacity(big, 10, big), testing::ExitedWithCode(1), "string too long");
    EXPECT_EXIT(grownCapacity(INT_MAX - 1, INT_MAX - 1, 1), testing::ExitedWithCode(1), "string too long");
}

// Once the run has asked for it, an allocation that fails anywhere (here
// one far beyond any memory) ends the process with the out-of-memory
// message and status 1, as a string too long does, instead of throwing.
TEST(ApstringMemory, FailedAllocationEndsTheRunWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator ends a run itself when memory runs out";
#endif
    EXPECT_EXIT(
        {
            endOnOutOfMemory();
            volatile std::size_t size = SIZE_MAX / 4;
            char* volatile kept = new char[size];  // kept, so that the allocation is made
            delete[] kept;
        },
        testing::ExitedWithCode(1), "^out of memory: .*; shorten the line, or let the program use more memory\n$");
}

TEST(ApstringAppend, AppendingAValueToItselfDoublesIt) {
    apstring s("abc");
    s.append(s);
    EXPECT_EQ(bytesOf(s), "abcabc");
    const apstring& same = s;
    s = same;  // assigning a value to itself
    EXPECT_EQ(bytesOf(s), "abcabc");
}

TEST(ApstringAppend, AssignFromOwnTextIsSafe) {
    apstring s("hello world");
    s = s.text() + 6;
    EXPECT_EQ(bytesOf(s), "world");
}

struct SubstringCase {
    std::int32_t pos;
    std::int32_t count;
    const char* expected;
};

TEST(ApstringSubstring, ClampsPositionsAndCounts) {
    const apstring s("abcde");
    const std::vector<SubstringCase> cases = {
        {0, 11, "abcde"}, {11, -6, ""}, {-3, 8, "abcde"}, {3, 100, "de"}, {5, 1, ""},
        {1, 2, "bc"},     {2, 0, ""},   {-1, 1, "a"},    {4, INT_MAX, "e"},
    };
    for (const auto& c : cases) {
        const apstring sub = s.substring(c.pos, c.count);
        EXPECT_EQ(bytesOf(sub), c.expected) << c.pos << "," << c.count;
        EXPECT_EQ(sub.capacity(), sub.length() + 1);
    }
}

TEST(ApstringAt, ReadsAndWritesInsideTheValue) {
    apstring s("abc");
    EXPECT_EQ(s.at(0), 'a');
    s.at(2) = 'z';
    EXPECT_EQ(bytesOf(s), "abz");
}

TEST(ApstringAt, BadIndexEndsTheProcessWithItsMessage) {
    const apstring s("abc");
    EXPECT_EXIT(s.at(3), testing::ExitedWithCode(1), "^index out of range: 3 string: abc\n$");
    EXPECT_EXIT(s.at(-1), testing::ExitedWithCode(1), "^index out of range: -1 string: abc\n$");
    apstring w("abc");
    EXPECT_EXIT(w.at(3) = 'x', testing::ExitedWithCode(1), "index out of range: 3");
    EXPECT_EXIT(apstring().at(0), testing::ExitedWithCode(1), "^index out of range: 0 string: \n$");
}

// Both fatal ends call the wait the program set (its key wait at a
// console), once, after their message and before the process ends.
namespace {

void waitThatSaysSo() {
    std::fputs("waited\n", stderr);
    std::fflush(stderr);
}

}  // namespace

TEST(ApstringFatalEnd, WaitsAsSetAfterItsMessage) {
    setFatalEndWait(waitThatSaysSo);
    const apstring s("abc");
    EXPECT_EXIT(s.at(3), testing::ExitedWithCode(1), "^index out of range: 3 string: abc\nwaited\n$");
    EXPECT_EXIT(grownCapacity(INT_MAX - 1, INT_MAX - 1, 1), testing::ExitedWithCode(1),
                "^string too long: 4294967292 characters do not fit in a string\nwaited\n$");
    setFatalEndWait(nullptr);
}

// A bad index's message goes out the way the program set (on a Windows
// console, as the characters it holds), whole and once, before the wait.
namespace {

void showThatSaysSo(const std::string& message) {
    std::fputs(("shown: " + message).c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

TEST(ApstringFatalEnd, BadIndexMessageGoesOutTheWaySet) {
    setFatalMessageShow(showThatSaysSo);
    setFatalEndWait(waitThatSaysSo);
    const apstring s("ab\xc3\xa9");
    EXPECT_EXIT(s.at(4), testing::ExitedWithCode(1), "^shown: index out of range: 4 string: ab\xc3\xa9\nwaited\n$");
    setFatalEndWait(nullptr);
    setFatalMessageShow(nullptr);
}

// The value may be a line of the list: it cannot command the terminal.
TEST(ApstringAt, BadIndexShowsTheValueWithItsControlCharactersEscaped) {
    const apstring s("Sub\x1b[2Jx\xc2\x9b");
    EXPECT_EXIT(s.at(10), testing::ExitedWithCode(1), "^index out of range: 10 string: Sub\\\\x1b\\[2Jx\\\\xc2\\\\x9b\n$");
}

TEST(ApstringFind, FindsFirstOccurrence) {
    const apstring s("abcabc");
    EXPECT_EQ(s.find(apstring("ca")), 2);
    EXPECT_EQ(s.find(apstring("abc")), 0);
    EXPECT_EQ(s.find(apstring("abd")), -1);
    EXPECT_EQ(s.find(apstring("abcabcx")), -1);
    EXPECT_EQ(s.find(apstring("")), 0);
    EXPECT_EQ(apstring("xyzbc").find(apstring("bc")), 3);  // at the very end
    EXPECT_EQ(apstring("bc").find(apstring("bc")), 0);     // the whole value
    EXPECT_EQ(s.find('c'), 2);
    EXPECT_EQ(s.find('x'), -1);
}

TEST(ApstringCompare, OrdersByBytesAndKeepsEmbeddedNuls) {
    EXPECT_TRUE(apstring("abc") == apstring("abc"));
    EXPECT_TRUE(apstring("abc") != apstring("Abc"));
    EXPECT_TRUE(apstring("ab") < apstring("abc"));
    EXPECT_TRUE(apstring("b") > apstring("abc"));
    EXPECT_TRUE(apstring("abc") <= apstring("abc"));
    EXPECT_TRUE(apstring("abd") >= apstring("abc"));
    EXPECT_TRUE(apstring("\xe9") > apstring("z"));  // bytes compare unsigned

    // Values that differ only behind a NUL byte are different values.
    EXPECT_TRUE(fromBytes(std::string("a\0b", 3)) != fromBytes(std::string("a\0c", 3)));
    EXPECT_TRUE(fromBytes(std::string("a\0", 2)) != apstring("a"));
}

TEST(ApstringConcatenate, BuildsNewValues) {
    const apstring left("ab");
    EXPECT_EQ(bytesOf(left + apstring("cd")), "abcd");
    EXPECT_EQ(bytesOf('x' + left), "xab");
    EXPECT_EQ(bytesOf(left + 'y'), "aby");
    EXPECT_EQ((left + 'y').capacity(), 8);  // copy, then one character doubles
    EXPECT_EQ(bytesOf(left), "ab");

    std::ostringstream out;
    out << fromBytes(std::string("a\0b", 3));
    EXPECT_EQ(out.str(), std::string("a\0b", 3));
}

// The value moved from is empty, NUL-terminated and usable again.
void expectEmptiedAndUsable(apstring& from) {
    EXPECT_EQ(from.length(), 0);
    EXPECT_GE(from.capacity(), 1);
    EXPECT_EQ(from.text()[0], '\0');
    from.append('z');
    from.append(apstring("zz"));
    EXPECT_EQ(bytesOf(from), "zzz");
}

static_assert(std::is_nothrow_move_constructible_v<apstring>);
static_assert(std::is_nothrow_move_assignable_v<apstring>);

// A move gives the length and capacity a copy would, takes the buffer over
// instead of copying it, and leaves the other value empty.
TEST(ApstringMove, ConstructionTakesTheBufferWithACopysCapacity) {
    for (const std::string& bytes : {std::string(), std::string("abc"), std::string("a\0b", 3)}) {
        apstring from = fromBytes(bytes);
        from.append('!');  // room to spare beyond the copy's capacity
        const char* buffer = from.text();
        const apstring to(std::move(from));
        EXPECT_EQ(bytesOf(to), bytes + "!");
        EXPECT_EQ(to.capacity(), to.length() + 1);
        EXPECT_EQ(to.text(), buffer);
        expectEmptiedAndUsable(from);  // NOLINT(bugprone-use-after-move)
    }
    apstring emptied("x");
    const apstring first(std::move(emptied));
    const apstring fromEmptied(std::move(emptied));  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(fromEmptied.capacity(), 1);
    EXPECT_EQ(fromEmptied.text()[0], '\0');
    expectEmptiedAndUsable(emptied);  // NOLINT(bugprone-use-after-move)
}

TEST(ApstringMove, AssignmentKeepsABufferThatIsBigEnoughAsACopyDoes) {
    struct Case {
        const char* target;
        const char* source;
        std::int32_t capacity;  // the target's afterwards, as copy assignment gives it
        bool takesBuffer;
    };
    const Case cases[] = {
        {"abcdefgh", "xy", 9, false},  // big enough: kept
        {"abcd", "xyz", 5, false},     // exactly big enough
        {"ab", "wxyz", 6, true},       // too small: the source's buffer, sized as a copy's
        {"", "q", 3, true},
        {"abc", "", 4, false},
    };
    for (const Case& c : cases) {
        apstring target(c.target);
        apstring source(c.source);
        source.append(apstring("!"));  // room to spare beyond the copy's capacity
        const char* sourceBuffer = source.text();
        const char* targetBuffer = target.text();
        target = std::move(source);
        EXPECT_EQ(bytesOf(target), std::string(c.source) + "!") << c.target << " = " << c.source;
        EXPECT_EQ(target.capacity(), c.capacity) << c.target << " = " << c.source;
        EXPECT_EQ(target.text(), c.takesBuffer ? sourceBuffer : targetBuffer) << c.target << " = " << c.source;
        expectEmptiedAndUsable(source);  // NOLINT(bugprone-use-after-move)
    }
    apstring same("abc");
    apstring& alias = same;
    same = std::move(alias);  // a value moved to itself stays as it was
    EXPECT_EQ(bytesOf(same), "abc");
}

// A vector that grows moves its values: their buffers stay where they were.
TEST(ApstringMove, VectorGrowsByMoving) {
    std::vector<apstring> values;
    values.reserve(1);
    values.emplace_back("first value");
    const char* buffer = values[0].text();
    for (int k = 0; k < 64; ++k) values.emplace_back("more");
    EXPECT_EQ(values[0].text(), buffer);
    EXPECT_EQ(bytesOf(values[0]), "first value");
    EXPECT_EQ(values[0].capacity(), 12);
}

}  // namespace
