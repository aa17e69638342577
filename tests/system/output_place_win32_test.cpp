// Where an output may be written on Windows: rooted, drive and share
// paths, and every spelling of a device name.

#include <gtest/gtest.h>

#include "output_place_cases.h"
#include "test_support.h"

namespace {

TEST(PlaceOfOutput, WindowsCases) {
    ScratchDir dir;
    const PlaceCase cases[] = {
        {"\\notes.txt", OutputPlace::outside},
        {"\\\\server\\share\\notes.txt", OutputPlace::outside},
        {"C:notes.txt", OutputPlace::outside},
        {"...\\notes.txt", OutputPlace::outside},       // trimmed to ".."
        {".. \\notes.txt", OutputPlace::outside},
        {"con.txt", OutputPlace::device},
        {"NUL", OutputPlace::device},
        {"nul:", OutputPlace::device},
        {"NuL:x.txt", OutputPlace::device},
        {"nul .txt", OutputPlace::device},
        {"aux. .ini.txt", OutputPlace::device},
        {"Sub\\prn.txt", OutputPlace::device},
        {"COM1.txt", OutputPlace::device},
        {"lpt9.txt", OutputPlace::device},
        {"COM0.txt", OutputPlace::device},
        {"lpt0", OutputPlace::device},
        {"COM\xC2\xB9.txt", OutputPlace::device},       // COM with a superscript one
        {"CONIN$.txt", OutputPlace::device},
        {"conout$", OutputPlace::device},
        {"console.txt", OutputPlace::inside},
        {"COM10.txt", OutputPlace::inside},
        {"nul-items.txt", OutputPlace::inside},
    };
    expectPlaces(cases);
}

}  // namespace
