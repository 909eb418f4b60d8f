/*
 * Checks the module name lookups and the route word, which packs the processing order of six
 * modules into one integer. Decoding forgives bad words by returning the default order, while
 * parsing a string returns no value for a bad one.
 */
#include "engine/ModuleIndex.h"

#include <gtest/gtest.h>

TEST (ModuleIndex, NamesClampTheirIndex)
{
    EXPECT_EQ (moduleShortName (-1), "HEAT");
    EXPECT_EQ (moduleShortName (3), "PRESS");
    EXPECT_EQ (moduleShortName (9), "SPACE");
    EXPECT_EQ (moduleLongName (1), "EQ");
    EXPECT_EQ (moduleLongName (-4), "SATURATION");
    EXPECT_EQ (moduleLongName (6), "REVERB");
}

TEST (RouteWord, DefaultIsReverbDelayEqFilterSaturationDynamics)
{
    // The module indices stand in processing order, and the string form writes the same indices as
    // digits.
    EXPECT_EQ (decodeRouteWord (kDefaultRouteWord), (ModuleOrder { 5, 4, 1, 2, 0, 3 }));
    EXPECT_EQ (routeWordToString (kDefaultRouteWord), "541203");
    EXPECT_EQ (encodeRouteWord ({ 5, 4, 1, 2, 0, 3 }), kDefaultRouteWord);
}

TEST (RouteWord, FieldsAreTakenModuloSix)
{
    // Field 0 holds 6 (module 0) and field 1 holds 7 (module 1).
    const RouteWord word = encodeRouteWord ({ 6, 7, 2, 3, 4, 5 });
    EXPECT_EQ (decodeRouteWord (word), (ModuleOrder { 0, 1, 2, 3, 4, 5 }));
}

TEST (RouteWord, WordsThatDoNotNameSixDistinctModulesFallBackToTheDefault)
{
    const RouteWord cases[] = {
        0,                                          // every field module 0
        encodeRouteWord ({ 0, 6, 1, 2, 3, 4 }),     // 6 repeats module 0
        encodeRouteWord ({ 1, 1, 2, 3, 4, 5 }),
        0xffffffffu,
    };

    for (auto word : cases)
        EXPECT_EQ (decodeRouteWord (word), decodeRouteWord (kDefaultRouteWord)) << word;
}

TEST (RouteWord, StringsParseOnlyAsSixDistinctDigits)
{
    EXPECT_EQ (routeWordFromString ("012345"), encodeRouteWord ({ 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ (routeWordFromString ("541203"), kDefaultRouteWord);

    // Covers wrong lengths, a repeated digit, a non-digit, a leading space and a sign. "012346"
    // fails too: unlike a word's field, a digit 6 is not reduced to module 0.
    for (const auto* bad : { "", "01234", "0123456", "012344", "012346", "01234x", " 12345", "-12345" })
        EXPECT_FALSE (routeWordFromString (bad).has_value()) << bad;
}
