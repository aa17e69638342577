// The UTF-8 check that tells a UTF-8 list from one in the code page.

#include <string>

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace {

struct Case {
    std::string bytes;
    bool ascii;
    bool valid;
};

const Case cases[] = {
    {"", true, true},
    {"Sub items\r\n\t~\x7f", true, true},
    {"Caf\xC3\xA9 Zo\xC3\xAB", false, true},               // two-byte forms
    {"\xE2\x82\xAC \xD0\xB6", false, true},                // euro sign, Cyrillic zhe
    {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", false, true},    // four bytes, the last code point
    {"\xEF\xBB\xBFSub", false, true},                      // byte-order mark
    {"Zo\xEB items", false, false},                         // the same name in Windows-1252
    {"Caf\xC3", false, false},                              // cut short at the end
    {"\xC3(", false, false},                                // continuation missing
    {"\x80", false, false},                                 // continuation without a lead
    {"\xC0\xAF", false, false},                             // overlong '/'
    {"\xE0\x80\xAF", false, false},                         // overlong, three bytes
    {"\xF0\x8F\xBF\xBF", false, false},                     // overlong, four bytes
    {"\xED\xA0\x80", false, false},                         // a surrogate
    {"\xF4\x90\x80\x80", false, false},                     // above U+10FFFF
    {"\xF5\x80\x80\x80", false, false},                     // no such lead byte
};

TEST(Utf8Check, TellsAsciiUtf8AndOtherTextInAnyBlocks) {
    for (const Case& c : cases) {
        Utf8Check whole;
        whole.feed(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(whole.ascii(), c.ascii) << c.bytes;
        EXPECT_EQ(whole.valid(), c.valid) << c.bytes;
        // A block may end inside a character.
        Utf8Check bytewise;
        for (const char b : c.bytes) bytewise.feed(&b, 1);
        EXPECT_EQ(bytewise.ascii(), c.ascii) << c.bytes;
        EXPECT_EQ(bytewise.valid(), c.valid) << c.bytes;
    }
}

}  // namespace
