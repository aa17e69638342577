#pragma once
// A table of output paths and where each would write.

#include <iterator>

#include <gtest/gtest.h>

#include "export/output_place.h"
#include "text/apstring.h"
#include "system/path_map.h"
#include "system/system.h"

struct PlaceCase {
    const char* path;
    OutputPlace place;
};

template <std::size_t n>
void expectPlaces(const PlaceCase (&cases)[n]) {
    const PathMap paths(theSystem());
    for (const PlaceCase& c : cases)
        EXPECT_EQ(static_cast<int>(placeOfOutput(paths.map(c.path))), static_cast<int>(c.place)) << c.path;
}
