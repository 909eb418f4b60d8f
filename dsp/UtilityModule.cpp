/*
 * Applies the utility settings to a block in place, in a fixed order: DC removal, polarity,
 * channel mode, then width, bass mono, balance, gain and mute together in one loop. process first
 * gives the smoothers their new targets and returns early when settings and ramps leave the signal
 * unchanged. Ramps, DC history and crossover state carry over from block to block, so prepare is
 * needed when the sample rate changes. Last, states that have become non-finite are cleared.
 */
#include "dsp/UtilityModule.h"

#include "dsp/FloatCompare.h"
#include "dsp/SmoothedTarget.h"

namespace
{
    constexpr double kRampSeconds = 0.02;
    constexpr double kMuteRampSeconds = 0.01;
    constexpr double kDcCornerHz = 10.0;
    constexpr float kSilenceDb = -60.0f;
    constexpr float kMinBassMonoHz = 20.0f;
    constexpr float kMaxBassMonoHz = 1000.0f;

    // The values are the channelMode numbers of UtilitySettings, so the order must not change.
    enum ChannelMode { stereo, monoSum, sideOnly, leftOnly, rightOnly, swapped };
}

// Prepared for 48 kHz from the start, so that the crossover has its state even before the
// first prepare.
UtilityModule::UtilityModule()
{
    prepare (48000.0);
}

void UtilityModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    // 960 steps at 48 kHz; the mute ramp below is half as long, 480.
    const auto rampSteps = (int) std::floor (sampleRate * kRampSeconds);

    for (auto* s : { &gainSmoother, &balanceLeftSmoother, &balanceRightSmoother, &widthSmoother })
        s->reset (rampSteps);

    muteSmoother.reset ((int) std::floor (sampleRate * kMuteRampSeconds));

    // Pole of the DC blocker, about 0.9987 at 48 kHz. The closer to 1, the lower the corner.
    dcCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * kDcCornerHz / sampleRate);

    for (int c = 0; c < 2; ++c)
        dcX1[c] = dcY1[c] = 0.0f;

    // One channel is enough, as only the side signal runs through the crossover, sample by sample.
    bassMonoFilter.prepare ({ sampleRate, 1, 1 });
    bassMonoFilter.reset();
    bassMonoFilter.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    // Uses the last frequency stored by process, so a new sample rate keeps the setting.
    bassMonoFilter.setCutoffFrequency (juce::jlimit (kMinBassMonoHz, kMaxBassMonoHz, bassMonoFreq));
    bassMonoFilter.reset();

    // Starts from unity, so a first block with other settings ramps to them: a muted start fades
    // out over 10 ms.
    for (auto* s : { &gainSmoother, &balanceLeftSmoother, &balanceRightSmoother, &widthSmoother, &muteSmoother })
        s->setCurrentAndTargetValue (1.0f);
}

// True only if the whole block can pass through untouched.
bool UtilityModule::isNeutral (const UtilitySettings& s) const noexcept
{
    if (s.bassMono || s.invertLeft || s.invertRight || s.dcBlock || s.mute || s.channelMode != stereo)
        return false;

    if (s.gainDb != 0.0f || s.balance != 0.0f || s.width != 1.0f)
        return false;

    // Settings back at their defaults are not enough: a fade from -6 dB to 0 dB has to finish
    // first, or the level would jump when processing is skipped.
    for (const auto* smoother : { &gainSmoother, &balanceLeftSmoother, &balanceRightSmoother, &widthSmoother, &muteSmoother })
        if (smoother->isSmoothing() || smoother->getCurrentValue() != 1.0f)
            return false;

    return true;
}

void UtilityModule::process (juce::AudioBuffer<float>& buffer, const UtilitySettings& settings)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    // The state check at the end reads the last sample, so an empty block must not get that far.
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Times 0.05 is division by 20: -6 dB gives about 0.501. At -60 dB and below the target is
    // exactly 0.
    setTargetUnlessNearlyEqual (gainSmoother, settings.gainDb > kSilenceDb ? std::pow (10.0f, settings.gainDb * 0.05f) : 0.0f);
    setTargetUnlessNearlyEqual (widthSmoother, settings.width);
    setTargetUnlessNearlyEqual (muteSmoother, settings.mute ? 0.0f : 1.0f);

    if (isNeutral (settings))
    {
        setTargetUnlessNearlyEqual (balanceLeftSmoother, 1.0f);
        setTargetUnlessNearlyEqual (balanceRightSmoother, 1.0f);
        return;
    }

    // The side away from the balance is attenuated linearly; the other stays at unity.
    setTargetUnlessNearlyEqual (balanceLeftSmoother, settings.balance > 0.0f ? 1.0f - settings.balance : 1.0f);
    // Balance -0.25 gives right 0.75 and left 1; +1 silences the left and leaves the right at 1.
    setTargetUnlessNearlyEqual (balanceRightSmoother, settings.balance < 0.0f ? 1.0f + settings.balance : 1.0f);

    // The filter is retuned only when bass mono is on and the setting has moved. A change made
    // while it is off is picked up once it is switched on.
    if (settings.bassMono && ! nearlyEqual (settings.bassFreq, bassMonoFreq))
    {
        // Stores the unlimited value, so that a setting of 5 Hz compares equal in the next block
        // although the filter runs at 20 Hz.
        bassMonoFreq = settings.bassFreq;
        bassMonoFilter.setCutoffFrequency (juce::jlimit (kMinBassMonoHz, kMaxBassMonoHz, bassMonoFreq));
    }

    // Runs before the routing, so each channel's DC history follows its own input whatever the
    // channel mode.
    if (settings.dcBlock)
        removeDc (buffer, numSamples, numChannels);

    // Polarity comes before the channel mode, so inverting one side changes the mono sum: with the
    // right inverted it becomes (L - R) / 2.
    if (settings.invertLeft)
        buffer.applyGain (0, 0, numSamples, -1.0f);

    if (settings.invertRight && numChannels > 1)
        buffer.applyGain (1, 0, numSamples, -1.0f);

    if (numChannels > 1)
    {
        applyChannelMode (buffer, settings.channelMode, numSamples);
        applyStereoGains (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, settings.bassMono);
    }
    else
    {
        // A single channel has no side signal, so channel mode, width, bass mono and balance do
        // not alter it.
        applyMonoGain (buffer.getWritePointer (0), numSamples);
    }

    clearNonFiniteState (buffer, numChannels);
}

void UtilityModule::applyChannelMode (juce::AudioBuffer<float>& buffer, int channelMode, int numSamples)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    switch (channelMode)
    {
        case monoSum:
            for (int i = 0; i < numSamples; ++i)
                left[i] = right[i] = (left[i] + right[i]) * 0.5f;
            break;

        case sideOnly:
            for (int i = 0; i < numSamples; ++i)
            {
                // Held in a local because left is overwritten before right is computed. L 0.8 and
                // R 0.2 give 0.3 and -0.3.
                const auto side = (left[i] - right[i]) * 0.5f;
                left[i] = side;
                right[i] = -side;
            }
            break;

        case leftOnly:
            std::copy (left, left + numSamples, right);
            break;

        case rightOnly:
            std::copy (right, right + numSamples, left);
            break;

        case swapped:
            std::swap_ranges (left, left + numSamples, right);
            break;

        case stereo:
        // Unknown numbers leave the routing as it is; the gains are still applied.
        default:
            break;
    }
}

void UtilityModule::applyStereoGains (float* left, float* right, int numSamples, bool bassMono)
{
    // At unity width without bass mono the mid/side rebuild would only add rounding, so the
    // channels are scaled directly and routing stays exact.
    const auto direct = ! bassMono && ! widthSmoother.isSmoothing() && widthSmoother.getTargetValue() == 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Every smoother steps once per sample on both paths, so a ramp lasts equally long
        // whichever path is taken.
        const auto m = muteSmoother.getNextValue();
        const auto g = gainSmoother.getNextValue() * m;
        const auto w = widthSmoother.getNextValue();
        const auto bl = balanceLeftSmoother.getNextValue();
        const auto br = balanceRightSmoother.getNextValue();

        if (direct)
        {
            left[i] = left[i] * bl * g;
            right[i] = right[i] * br * g;
            continue;
        }

        // Width 0 leaves mid on both sides. At width 2, L 1 and R 0 give mid 0.5 and side 1, so
        // 1.5 and -0.5.
        const auto mid = (left[i] + right[i]) * 0.5f;
        auto side = (left[i] - right[i]) * 0.5f * w;

        // Below the crossover the side signal, and with it any stereo difference, is removed.
        if (bassMono)
            side = bassMonoFilter.processSample (0, side);

        left[i] = (mid + side) * bl * g;
        right[i] = (mid - side) * br * g;
    }
}

void UtilityModule::applyMonoGain (float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = muteSmoother.getNextValue();
        const auto g = gainSmoother.getNextValue() * m;
        // Stepped though unused: otherwise these ramps would stay unfinished on mono buffers and
        // isNeutral could not become true.
        widthSmoother.getNextValue();
        balanceLeftSmoother.getNextValue();
        balanceRightSmoother.getNextValue();
        samples[i] *= g;
    }
}

void UtilityModule::removeDc (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
{
    // The history arrays hold two channels, hence the limit here as well, since this method can be
    // called directly.
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto x1 = dcX1[c];
        auto y1 = dcY1[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            // The difference cancels a constant input, and the feedback keeps the rest of the
            // signal. For a step from 0 to 1 the output starts at 1 and decays by dcCoefficient
            // per sample.
            const auto y = x - x1 + dcCoefficient * y1;
            x1 = x;
            y1 = y;
            samples[i] = y;
        }

        // Written back so that the next block continues without a click.
        dcX1[c] = x1;
        dcY1[c] = y1;
    }
}

// A non-finite input would otherwise stay in the recursive states for good.
void UtilityModule::clearNonFiniteState (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    // Both values go together, as a leftover half would not match the cleared one.
    for (int c = 0; c < 2; ++c)
        if (! std::isfinite (dcX1[c]) || ! std::isfinite (dcY1[c]))
            dcX1[c] = dcY1[c] = 0.0f;

    // The crossover is judged by the block's last output: a NaN caught in its recursion is still
    // there at the last sample.
    const auto last = buffer.getNumSamples() - 1;

    for (int c = 0; c < numChannels; ++c)
        if (! std::isfinite (buffer.getSample (c, last)))
            bassMonoFilter.reset();
}
