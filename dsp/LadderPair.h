#pragma once

#include <juce_dsp/juce_dsp.h>

// The framework's ladder filter, juce::dsp::LadderFilter<float>, as a 24 dB low-pass into a
// 24 dB high-pass, for up to two channels: the same coefficients, smoothers, saturation table
// and steps, except that the fourth stage's state is expanded from the feedback so that the
// feedback loop is short (within 1e-5 of the framework ladder). Both ladders and both channels
// run in the four lanes of one register, the high-pass two samples behind the low-pass it is
// fed by, so that each sample waits only on the ladders' own feedback loops.
class LadderPair
{
public:
    LadderPair();

    void prepare (double sampleRate) noexcept;

    // Clears the state and snaps the cutoff and resonance smoothers to their targets.
    void reset() noexcept;

    void setCutoffs (float lowHz, float highHz) noexcept;
    void setResonance (float resonance) noexcept;     // 0..1, both ladders
    void setDrive (float drive) noexcept;             // 1 and above, both ladders

    // In place on one or two channels.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    // The framework ladder's saturation: tanh on -5..5 as a 128-point table, read with its
    // clamp, index and linear interpolation (juce::dsp::LookupTableTransform).
    struct Table
    {
        Table();

        float operator() (float value) const noexcept
        {
            const auto index = scaler * juce::jlimit (minInput, maxInput, value) + offset;
            const auto i = juce::truncatePositiveToUnsignedInt (index);
            const auto f = index - (float) i;
            return juce::jmap (f, data[i], data[i + 1]);
        }

        static constexpr int numPoints = 128;
        float data[numPoints + 1];
        float minInput = -5.0f, maxInput = 5.0f, scaler = 0.0f, offset = 0.0f;
    };

    struct Ladder
    {
        void setMode (bool highPass) noexcept;
        void setSampleRate (float rate) noexcept;
        void setCutoff (float hz) noexcept;
        void setResonance (float newResonance) noexcept;
        void setDrive (float newDrive) noexcept;
        void reset() noexcept;

        void updateSmoothers() noexcept
        {
            cutoffTransformValue = cutoffTransformSmoother.getNextValue();
            scaledResonanceValue = scaledResonanceSmoother.getNextValue();
        }

        float processSample (float input, int channel, const Table& saturate) noexcept
        {
            auto& s = state[channel];

            const auto a1 = cutoffTransformValue;
            const auto g = a1 * -1.0f + 1.0f;
            const auto b0 = g * (float) 0.76923076923;
            const auto b1 = g * (float) 0.23076923076;

            const auto dx = gain * saturate (drive * input);
            const auto a = dx + scaledResonanceValue * -4.0f * (gain2 * saturate (drive2 * s[4]) - dx * comp);

            const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
            const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
            const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
            const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

            s[0] = a;
            s[1] = b;
            s[2] = c;
            s[3] = d;
            s[4] = e;

            return a * A[0] + b * A[1] + c * A[2] + d * A[3] + e * A[4];
        }

        float drive = (float) 1.2, drive2 = 0.0f, gain = 0.0f, gain2 = 0.0f, comp = 0.0f;
        float state[2][5] {};
        float A[5] {};
        juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;
        float cutoffTransformValue = 0.0f, scaledResonanceValue = 0.0f;
        float cutoffFreqHz = 200.0f;
        float resonance = 0.0f;
        float cutoffFreqScaler = 0.0f;
    };

    // Both channels (for one channel, both lanes of a ladder take it) in the lanes of a register.
    void processLanes (float* left, float* right, int numSamples) noexcept;

    Table saturation;

    // The table's value and its step to the next, side by side: x0 + f (x1 - x0) with x1 - x0
    // read instead of taken, from one load per lane.
    struct TablePair
    {
        float value, step;
    };

    TablePair pairs[Table::numPoints + 1];
    Ladder low, high;
};
