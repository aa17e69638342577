// Where an output may be written, as a table: the cases both platforms
// share here, each platform's own in output_place_<platform>_test.cpp.

#include "system/output_place.h"

#include <gtest/gtest.h>

#include "output_place_cases.h"
#include "test_support.h"
#include "text/apstring.h"

namespace {

TEST(PlaceOfOutput, SharedCases) {
    ScratchDir dir;
    writeBytes("Sub/kept.txt", "");
    const PlaceCase cases[] = {
        {"items.txt", OutputPlace::inside},
        {"Sub\\items.txt", OutputPlace::inside},
        {"Sub/items.txt", OutputPlace::inside},
        {"Sub\\kept.txt", OutputPlace::inside},      // an existing regular file
        {"No such folder\\items.txt", OutputPlace::inside},  // creating it fails, and says so
        {"..\\notes.txt", OutputPlace::outside},
        {"../notes.txt", OutputPlace::outside},
        {"deeper\\..\\..\\notes.txt", OutputPlace::outside},
        {"C:\\notes.txt", OutputPlace::outside},     // a drive: Wine's on Linux
        {"c:/notes.txt", OutputPlace::outside},
    };
    expectPlaces(cases);
}

}  // namespace
