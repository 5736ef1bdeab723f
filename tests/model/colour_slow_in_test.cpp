/*
 * Checks how colour strings are parsed, how a user-facing failure carries its sentence, and how
 * playback slows ahead of a pause. Colour::hex answers unreadable text with a fallback colour
 * instead of failing, while slowSpeed returns no value wherever the ramp does not apply, so its
 * callers must test for one.
 */
#include "model/colour.h"
#include "model/project.h"
#include "model/slow_in.h"
#include "model/user_failure.h"

#include <gtest/gtest.h>

#include <optional>

TEST(Colour, HexStrings)
{
    struct Case {
        const char* text;
        unsigned rgb;
    };
    // After the first character the rest is read as one hex number with an optional sign, and it
    // must be used up entirely, so a trailing space brings the fallback 0xffe14d. The last literal
    // is split because the \xa9 escape would otherwise take in the hex digits after it.
    const Case cases[] = {
        {"#3fa9ff", 0x3fa9ff},
        {"#3FA9FF", 0x3fa9ff},
        {"#111418", 0x111418},
        {"", 0xffe14d},
        {"#", 0xffe14d},
        {"#zz0000", 0xffe14d},
        {"#3f a9ff", 0xffe14d},
        {"#3fa9ff ", 0xffe14d},
        {"3fa9ff", 0x0fa9ff},     // the first character is dropped whatever it is
        {"#12345678", 0x345678},  // the top byte is ignored
        {"#123456789", 0xffe14d}, // more than 32 bits
        {"#fff", 0x000fff},       // short forms are not expanded
        {"#+ff0000", 0xff0000},
        {"#-0", 0x000000},
        {"#-1", 0xffe14d},
        {"#+", 0xffe14d},
        {"#0x12", 0xffe14d},
        {"\xc3\xa9"
         "00ff00",
         0x00ff00}, // a two-byte first character
    };
    for (const Case& c : cases) {
        const Rgba got = Colour::hex(c.text);
        const Rgba want{((c.rgb >> 16) & 0xFF) / 255.0, ((c.rgb >> 8) & 0xFF) / 255.0, (c.rgb & 0xFF) / 255.0, 1.0};
        EXPECT_EQ(got, want) << '"' << c.text << '"';
    }
    const Rgba half = Colour::hex("#3fa9ff", 0.5);
    EXPECT_EQ(half, (Rgba{63 / 255.0, 169 / 255.0, 1.0, 0.5}));
}

TEST(Colour, InksStartWithTheDefaultDrawingColour)
{
    // The same colour that Colour::hex falls back to, so the two must change together.
    EXPECT_EQ(Style::inks[0], "#ffe14d");
    EXPECT_EQ(Style::inks[5], "#111418");
    for (auto ink : Style::inks) EXPECT_NE(Colour::hex(ink), Rgba{}) << ink;
}

TEST(UserFailure, DescribesItselfWithItsSentence)
{
    try {
        throw UserFailure("This project has no clips.");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "This project has no clips.");
    }
    EXPECT_EQ(UserFailure("Couldn't read the frame at the pause.").message(), "Couldn't read the frame at the pause.");
}

TEST(SlowIn, RampBeforeAPause)
{
    Project p("/a.mp4");
    p.slowIn = true;
    p.pauses = {Pause(10)};
    struct Case {
        double t;
        std::optional<double> speed;
    };
    // Speed rises with the distance to the pause, from 0.3 up to 1 at 0.6 s: at 9.7 it is 0.3 +
    // 0.7 * 0.3 / 0.6 = 0.65. Half a frame at 30 fps is about 0.0167 s, so 9.98 still has a speed
    // and 9.99 has none.
    const Case cases[] = {
        {9.3, std::nullopt},                                                        // 0.7 s ahead
        {9.7, 0.65},          {9.98, 0.3 + 0.7 * 0.02 / 0.6}, {9.99, std::nullopt}, // within half a frame of the pause
        {10.0, std::nullopt}, {10.2, std::nullopt},                                 // the pause is behind
    };
    for (const Case& c : cases) {
        const auto got = p.slowSpeed(c.t, 30);
        ASSERT_EQ(got.has_value(), c.speed.has_value()) << c.t;
        if (got) {
            EXPECT_NEAR(*got, *c.speed, 1e-9) << c.t;
        }
    }
    p.slowIn = false;
    for (const Case& c : cases) EXPECT_FALSE(p.slowSpeed(c.t, 30).has_value());
}

TEST(SlowIn, NearestPauseAheadWinsWhateverTheStoredOrder)
{
    Project p("/a.mp4");
    p.slowIn = true;
    // The nearer pause is stored last. From 9.5 it is 0.3 s ahead, giving 0.65; taking the first
    // stored, 0.5 s ahead, would give about 0.88.
    p.pauses = {Pause(10.0), Pause(9.8)};
    const auto got = p.slowSpeed(9.5, 30);
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(*got, 0.65, 1e-9);
    EXPECT_EQ(got, SlowIn::speed(p, 9.5, 30));
}
