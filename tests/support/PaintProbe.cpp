/*
 * Lets drawing tests paint into an image in memory and check the pixels. A test usually calls
 * render, samples the result with at, and compares it through near with a colour predicted by over
 * or mix. The image-wide checks, inkBounds and countDifferences, share near's measure of distance,
 * so a tolerance means the same in all three. Nothing is kept between calls.
 */
#include "support/PaintProbe.h"

#include <cmath>
#include <cstdlib>

namespace probe
{
    namespace
    {
        // Takes the largest channel difference rather than the sum: colours differing by 3 in red
        // and 2 in blue are 3 apart. Alpha counts like the other channels.
        int channelDistance (juce::Colour a, juce::Colour b)
        {
            return std::max ({ std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                               std::abs ((int) a.getRed() - (int) b.getRed()),
                               std::abs ((int) a.getGreen() - (int) b.getGreen()),
                               std::abs ((int) a.getBlue() - (int) b.getBlue()) });
        }
    }

    juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw, juce::Colour canvas)
    {
        // Cleared to transparent first, since fillAll blends: a translucent canvas then lands on
        // nothing instead of on leftover memory.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (canvas);
        draw (g);
        return image;
    }

    juce::Colour at (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    juce::Colour at (const juce::Image& image, juce::Point<float> p)
    {
        // Picks the pixel whose square holds the point, so (3.7, 2.2) reads pixel (3, 2). A plain
        // cast would round -0.5 to 0 and read a pixel inside the image; floor gives -1.
        return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    }

    juce::Colour over (juce::Colour source, juce::Colour destination)
    {
        const auto a = source.getFloatAlpha();
        // The destination's weight is what the source lets through. For red 255 at alpha 128 over
        // opaque black, a is about 0.502 and b about 0.498, so the result is opaque with red 128.
        const auto b = destination.getFloatAlpha() * (1.0f - a);
        const auto outAlpha = a + b;

        // Two fully transparent colours would otherwise divide by zero below.
        if (outAlpha <= 0.0f)
            return juce::Colour (0x00000000);

        // Dividing by outAlpha turns the weighted sum back into an unpremultiplied channel, the
        // form juce::Colour holds.
        const auto channel = [&] (float s, float d)
        { return (juce::uint8) juce::roundToInt ((s * a + d * b) / outAlpha); };

        return juce::Colour (channel ((float) source.getRed(), (float) destination.getRed()),
                             channel ((float) source.getGreen(), (float) destination.getGreen()),
                             channel ((float) source.getBlue(), (float) destination.getBlue()),
                             (juce::uint8) juce::roundToInt (outAlpha * 255.0f));
    }

    juce::Colour mix (juce::Colour a, juce::Colour b, float t)
    {
        // Interpolates as float so a falling channel can go negative in the difference: 0 to 255
        // at t = 0.25 gives 63.75, rounded to 64. Keep t within 0 to 1, as values beyond it can
        // leave the 8-bit range.
        const auto channel = [t] (juce::uint8 x, juce::uint8 y)
        { return (juce::uint8) juce::roundToInt ((float) x + ((float) y - (float) x) * t); };

        return juce::Colour (channel (a.getRed(), b.getRed()), channel (a.getGreen(), b.getGreen()),
                             channel (a.getBlue(), b.getBlue()), channel (a.getAlpha(), b.getAlpha()));
    }

    ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        // The limit is inclusive: with the default tolerance of 2, a channel that is off by 2
        // still passes.
        if (channelDistance (actual, expected) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true).toStdString()
                                             << " is not within " << tolerance << " of 0x"
                                             << expected.toDisplayString (true).toStdString();
    }

    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour canvas, int tolerance)
    {
        // Starts inside out, so the first ink pixel sets all four edges. A right edge still at -1
        // afterwards means no pixel differed enough.
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (channelDistance (image.getPixelAt (x, y), canvas) > tolerance)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }

        if (right < 0)
            return {};

        // Both edges are inclusive, hence the + 1: ink from x = 3 to x = 7 is 5 wide.
        return { left, top, right - left + 1, bottom - top + 1 };
    }

    juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Limits the scan to pixels that exist, so area may reach past the image.
        const auto clipped = area.getIntersection (image.getBounds());
        // Opaque black is also the answer when the clipped area is empty or holds nothing
        // brighter. Among equally bright pixels the first in row order wins.
        auto best = juce::Colour (0xff000000);

        for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
            for (int x = clipped.getX(); x < clipped.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt (x, y);

        return best;
    }

    int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        int count = 0;

        for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
                if (channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                    ++count;

        // The loops cover just the overlap, so a difference in pixel count is added: 10 x 10
        // against 10 x 8 adds 20. For images of the same size this adds 0.
        return count + std::abs (a.getWidth() * a.getHeight() - b.getWidth() * b.getHeight());
    }

    juce::Point<float> onCircle (juce::Point<float> c, float r, float a)
    {
        // Sine goes with x and y is subtracted because image y grows downwards: angle 0 gives the
        // point r above c, and pi / 2 the point r to its right.
        return { c.x + r * std::sin (a), c.y - r * std::cos (a) };
    }
}
