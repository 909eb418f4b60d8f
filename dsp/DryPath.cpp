/*
 * Keeps recent input in one ring per channel and blends it, read back from an earlier position,
 * into a processed buffer in place. prepare sizes the ring and resets the positions; after that,
 * pushBlock has to run before either mix call of a block, since both read relative to blockStart,
 * the position where the latest push began. Mix and delta move linearly towards their targets, and
 * the values reached are kept in currentMix and currentDelta for the next block.
 */
#include "dsp/DryPath.h"

#include <algorithm>

void DryPath::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    if (sampleRate <= 0.0)
        sampleRate = 48000.0;

    maxLatency = std::max (1, (int) (sampleRate * kMaxLatencySeconds));
    // Room for the longest delay plus a whole block, so a push of up to maxBlockSize samples never
    // overwrites the oldest sample its mix still reads. At 48 kHz with blocks of 512 that is 512 +
    // 1 + 2400 = 2913.
    size = std::max (1, maxBlockSize) + 1 + maxLatency;

    const auto channels = std::max (1, numChannels);

    if (ring.getNumChannels() != channels || ring.getNumSamples() != size)
        ring.setSize (channels, size);

    // Zeroed even when the size is unchanged, so reads from before the first push give silence.
    ring.clear();
    writePos = blockStart = pushedLength = 0;
    rampLength = std::max (1, (int) (sampleRate * kRampSeconds));
    currentMix = currentDelta = -1.0f;
}

void DryPath::pushBlock (const juce::AudioBuffer<float>& input)
{
    blockStart = writePos;
    // A block longer than size - 1 is cut short; pushedLength then differs from the buffer's
    // length and holdsPushedBlockOf returns false.
    const auto n = std::min (size - 1, input.getNumSamples());
    const auto channels = std::min (input.getNumChannels(), ring.getNumChannels());
    const auto firstPart = std::min (n, size - writePos);

    for (int ch = 0; ch < channels; ++ch)
    {
        if (input.hasBeenCleared())
        {
            ring.clear (ch, writePos, firstPart);
            ring.clear (ch, 0, n - firstPart);
        }
        else
        {
            ring.copyFrom (ch, writePos, input, ch, 0, firstPart);
            ring.copyFrom (ch, 0, input, ch, firstPart, n - firstPart);
        }
    }

    writePos = (writePos + n) % size;
    pushedLength = n;
}

bool DryPath::holdsPushedBlockOf (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return buffer.getNumChannels() > 0 && pushedLength == buffer.getNumSamples()
           && ring.getNumChannels() >= std::min (buffer.getNumChannels(), 2);
}

int DryPath::pushedRuns (int channel, const float*& first, const float*& second) const noexcept
{
    const auto* samples = ring.getReadPointer (channel);
    first = samples + blockStart;
    second = samples;
    // The second run holds the other pushedLength minus this many samples, which is 0 when the
    // block did not wrap.
    return std::min (pushedLength, size - blockStart);
}

int DryPath::readStart (int latency) const noexcept
{
    const auto d = juce::jlimit (0, maxLatency, latency);
    // The remainder of a negative number is negative in C++, hence the added size: with size 2913,
    // blockStart 100 and d 2400, -2300 becomes 613.
    return ((blockStart - d) % size + size) % size;
}

float DryPath::rampStep (float target, float current) const noexcept
{
    // A full 0 to 1 sweep takes rampLength samples, 576 at 48 kHz; smaller changes finish sooner.
    if (target > current) return 1.0f / (float) rampLength;
    if (target < current) return -1.0f / (float) rampLength;
    return 0.0f;
}

int DryPath::numMixedChannels (const juce::AudioBuffer<float>& wet) const noexcept
{
    return std::min (wet.getNumChannels(), ring.getNumChannels());
}

void DryPath::mixDryWet (juce::AudioBuffer<float>& wet, float targetMix, int latency)
{
    if (currentMix >= 1.0f && targetMix >= 1.0f)
        return;

    const auto numSamples = wet.getNumSamples();
    const auto step = rampStep (targetMix, currentMix);
    const auto start = readStart (latency);
    const auto channels = numMixedChannels (wet);

    if (currentMix <= 0.0f && targetMix <= 0.0f)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = wet.getWritePointer (ch);
            const auto* dry = ring.getReadPointer (ch);

            for (int i = 0, r = start; i < numSamples; ++i, r = (r + 1 == size ? 0 : r + 1))
                out[i] = dry[r];
        }

        return;
    }

    // Bounds that stop the ramp exactly at the target: at 48 kHz, 0.999 plus a step of 1/576 would
    // pass 1 and is held there.
    const auto lo = std::min (targetMix, currentMix), hi = std::max (targetMix, currentMix);
    auto m = currentMix;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = wet.getWritePointer (ch);
        const auto* dry = ring.getReadPointer (ch);
        // Each channel restarts the ramp from the same value, so all get identical gains.
        m = currentMix;

        for (int i = 0, r = start; i < numSamples; ++i, r = (r + 1 == size ? 0 : r + 1))
        {
            out[i] = dry[r] + (out[i] - dry[r]) * m;
            m = juce::jlimit (lo, hi, m + step);
        }
    }

    // Without channels the loop never advanced m, so the ramp moves by the whole block at once.
    currentMix = channels > 0 ? m : juce::jlimit (0.0f, 1.0f, currentMix + (float) numSamples * step);
}

void DryPath::mixWithDelta (juce::AudioBuffer<float>& wet, float targetMix, float targetDelta, int latency)
{
    const auto numSamples = wet.getNumSamples();
    const auto start = readStart (latency);
    const auto channels = numMixedChannels (wet);

    if (currentMix >= 1.0f && targetMix >= 1.0f && currentDelta >= 1.0f && targetDelta >= 1.0f)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = wet.getWritePointer (ch);
            const auto* dry = ring.getReadPointer (ch);

            for (int i = 0, r = start; i < numSamples; ++i, r = (r + 1 == size ? 0 : r + 1))
                out[i] -= dry[r];
        }

        return;
    }

    const auto mixStep = rampStep (targetMix, currentMix);
    const auto deltaStep = rampStep (targetDelta, currentDelta);
    const auto mixLo = std::min (targetMix, currentMix), mixHi = std::max (targetMix, currentMix);
    const auto deltaLo = std::min (targetDelta, currentDelta), deltaHi = std::max (targetDelta, currentDelta);
    auto m = currentMix, delta = currentDelta;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = wet.getWritePointer (ch);
        const auto* dry = ring.getReadPointer (ch);
        m = currentMix;
        delta = currentDelta;

        for (int i = 0, r = start; i < numSamples; ++i, r = (r + 1 == size ? 0 : r + 1))
        {
            // With delta at 1 this reduces to m * (wet - dry): dry 0.5, wet 0.8 and m 0.5 give
            // 0.65 - 0.5 = 0.15. At m = 1 it is the plain subtraction of the shortcut above.
            out[i] = dry[r] + (out[i] - dry[r]) * m - dry[r] * delta;
            m = juce::jlimit (mixLo, mixHi, m + mixStep);
            delta = juce::jlimit (deltaLo, deltaHi, delta + deltaStep);
        }
    }

    if (channels > 0)
    {
        currentMix = m;
        currentDelta = delta;
    }
    else
    {
        currentMix = juce::jlimit (0.0f, 1.0f, currentMix + (float) numSamples * mixStep);
        currentDelta = juce::jlimit (0.0f, 1.0f, currentDelta + (float) numSamples * deltaStep);
    }
}
