/*
 * Checks a caller's table of paths by mapping each with PathMap, asking System where output to it
 * would go, and naming the path in the message on a mismatch.
 */
#pragma once
// A table of output paths and where each would write.

#include <iterator>

#include <gtest/gtest.h>

#include "system/output_place.h"
#include "system/system.h"
#include "text/apstring.h"
#include "system/path_map.h"
#include "system/system.h"

struct PlaceCase {
    const char* path;
    OutputPlace place;
};

template <std::size_t n>
void expectPlaces(const PlaceCase (&cases)[n]) {
    System system;
    const PathMap paths(system);
    for (const PlaceCase& c : cases)
        EXPECT_EQ(static_cast<int>(system.placeOfOutput(paths.map(c.path))), static_cast<int>(c.place)) << c.path;
}
