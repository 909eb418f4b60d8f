/*
 * Each channel has a circular line, and all lines share one write index, which process and push
 * advance once per block after their channel loops, so calls to either can be mixed and copyRecent
 * still finds the newest inputs just behind it.
 */
#include "dsp/SampleDelay.h"

#include <algorithm>

void SampleDelay::prepare (int maxDelaySamples, int numChannels)
{
    // The extra slot lets the longest delay be read after the current sample is stored.
    length = std::max (1, maxDelaySamples) + 1;
    lines.setSize (std::max (1, numChannels), length);
    reset();
}

void SampleDelay::reset()
{
    lines.clear();
    writeIndex = 0;
}

void SampleDelay::process (juce::AudioBuffer<float>& buffer, int numChannels, int delay) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), lines.getNumChannels() });
    const auto d = juce::jlimit (0, length - 1, delay);
    const auto numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto* line = lines.getWritePointer (ch);

        for (int i = 0, w = writeIndex; i < numSamples; ++i, w = (w + 1 == length ? 0 : w + 1))
        {
            // Stored before the read, so a delay of 0 returns the input itself.
            line[w] = data[i];
            const auto r = w - d;
            data[i] = line[r < 0 ? r + length : r];
        }
    }

    writeIndex = (writeIndex + numSamples) % length;
}

void SampleDelay::push (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), lines.getNumChannels() });
    const auto numSamples = buffer.getNumSamples();

    // Only the last `length` inputs stay in the line.
    const auto first = std::max (0, numSamples - length);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        auto* line = lines.getWritePointer (ch);

        // Skipped inputs still move the start: with length 5, index 1 and 12 samples, first is 7
        // and writing starts at slot 3.
        for (int i = first, w = (writeIndex + first) % length; i < numSamples; ++i, w = (w + 1 == length ? 0 : w + 1))
            line[w] = data[i];
    }

    writeIndex = (writeIndex + numSamples) % length;
}

void SampleDelay::copyRecent (int channel, int numSamples, float* dest) const noexcept
{
    if (channel < 0 || channel >= lines.getNumChannels())
        return;

    const auto* line = lines.getReadPointer (channel);
    const auto n = juce::jlimit (0, length - 1, numSamples);

    // With length 5, index 1 and n 3, slots 3, 4 and 0 are read; dest beyond n stays untouched.
    for (int i = 0, r = (writeIndex - n + length) % length; i < n; ++i, r = (r + 1 == length ? 0 : r + 1))
        dest[i] = line[r];
}
