/*
 * Tests how the editor window takes its scale and size from environment variables. The first tests
 * feed text straight to the parsers, where an empty optional means that the text sets nothing. The
 * later ones set the variables, construct a real editor and look at the desktop scale, the window
 * and the size stored in the processor. The variables have to be set before the editor is
 * constructed, because the result is checked right after that.
 */
#include "EditorFixture.h"

#include "editor/UiEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace
{
    // Puts the desktop's scale back for the tests after this one.
    struct ScaleReset
    {
        ~ScaleReset() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    };
}

TEST (UiEnvironment, ScaleIsLimitedToOneToFourAndNonNumbersGiveOne)
{
    // Text without a leading number counts as too small and gives 1, while an empty text gives no
    // scale at all. Infinity also gives 1, not the upper limit of 4.
    const struct { const char* text; std::optional<float> scale; } cases[] = {
        { "", std::nullopt },   { "0.5", 1.0f },   { "6", 4.0f },      { "2.5", 2.5f },   { "letters", 1.0f },
        { "1", 1.0f },          { "4", 4.0f },     { "3.75x", 3.75f }, { "-2", 1.0f },    { "0", 1.0f },
        { "nan", 1.0f },        { "inf", 1.0f },   { "1.5e0", 1.5f },  { " 2", 2.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UiEnvironment::scaleFromText (c.text), c.scale) << '"' << c.text << '"';
}

TEST (UiEnvironment, SizeNeedsALowerCaseXAfterTheFirstCharacter)
{
    using Size = juce::Point<int>;
    // Each side of the first x is read as a leading integer, so words become 0 and trailing text
    // is dropped. "1200px x 800px" splits into "1200p" and " x 800px", which read as 1200 and 0.
    // Numbers too large for an int stop at its limits.
    const struct { const char* text; std::optional<Size> size; } cases[] = {
        { "1600x1000", Size (1600, 1000) },
        { "", std::nullopt },
        { "x900", std::nullopt },
        { "1600X1000", std::nullopt },
        { "1600*1000", std::nullopt },
        { "1600", std::nullopt },
        { "1x1", Size (1, 1) },
        { " 1200 x 800", Size (1200, 800) },
        { "wide x tall", Size (0, 0) },
        { "-5x+7", Size (-5, 7) },
        { "1600x1000x5", Size (1600, 1000) },
        { "1200px x 800px", Size (1200, 0) }, // the first x splits
        { "99999999999x3", Size (std::numeric_limits<int>::max(), 3) },
        { "-99999999999x3", Size (std::numeric_limits<int>::min(), 3) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UiEnvironment::sizeFromText (c.text), c.size) << '"' << c.text << '"';
}

TEST (UiEnvironment, LeadingIntegerReadsAsAtoiDoes)
{
    // The sign has to stand directly before the digits: "- 3" and "--3" both give 0.
    const struct { const char* text; int value; } cases[] = {
        { "42", 42 }, { "  \t17abc", 17 }, { "+8", 8 }, { "-0012", -12 }, { "", 0 }, { "abc", 0 }, { "- 3", 0 }, { "--3", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UiEnvironment::leadingInteger (c.text), c.value) << '"' << c.text << '"';
}

TEST (UiEnvironment, TheWindowTakesItsScaleFromTheEnvironment)
{
    // Declared first and so destroyed last, which also resets the scale if a check throws.
    const ScaleReset reset;
    TemporaryConfigHome home;
    QuorvAudioProcessor processor;
    auto& desktop = juce::Desktop::getInstance();

    const struct { const char* text; float scale; } cases[] = { { "2.5", 2.5f }, { "6", 4.0f }, { "letters", 1.0f } };

    for (const auto& c : cases)
    {
        // 1.5 is none of the expected scales, so an editor that left the scale alone would fail
        // here.
        desktop.setGlobalScaleFactor (1.5f);
        ScopedEnvironment scale ("KELVO_UI_SCALE", c.text);
        QuorvAudioProcessorEditor editor (processor);
        EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), c.scale) << c.text;
    }

    // Unset or empty, the scale is left as it is.
    for (const auto* text : { static_cast<const char*> (nullptr), "" })
    {
        desktop.setGlobalScaleFactor (1.5f);
        ScopedEnvironment scale ("KELVO_UI_SCALE", text);
        QuorvAudioProcessorEditor editor (processor);
        EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), 1.5f);
    }
}

TEST (UiEnvironment, TheWindowOpensAtTheSizeFromTheEnvironmentAndStoresIt)
{
    TemporaryConfigHome home;
    // Keeps a scale set on the machine from affecting the window under test.
    ScopedEnvironment noScale ("KELVO_UI_SCALE", nullptr);
    QuorvAudioProcessor processor;
    // The size the window falls back to when the text holds none.
    processor.editorWidth.store (1200);
    processor.editorHeight.store (800);

    const struct { const char* text; int w, h; } cases[] = {
        { "x900", 1200, 800 }, { "1600X1000", 1200, 800 }, { "1600,1000", 1200, 800 },
        { "1600x1000", 1600, 1000 },
        // No limits of its own: the set size also goes below the resize limits.
        { "800x600", 800, 600 },
    };

    for (const auto& c : cases)
    {
        ScopedEnvironment size ("KELVO_UI_SIZE", c.text);
        {
            // The editor lives in a block of its own, so the stored size is read after the window
            // has closed.
            QuorvAudioProcessorEditor editor (processor);
            EXPECT_EQ (editor.getWidth(), c.w) << c.text;
            EXPECT_EQ (editor.getHeight(), c.h) << c.text;
        }

        EXPECT_EQ (processor.editorWidth.load(), c.w) << c.text;
        EXPECT_EQ (processor.editorHeight.load(), c.h) << c.text;
        // The editor has just stored its own size; without this the next case would start from
        // that one.
        processor.editorWidth.store (1200);
        processor.editorHeight.store (800);
    }
}
