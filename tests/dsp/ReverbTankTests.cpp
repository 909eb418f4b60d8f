/*
 * Checks a reverb tank from outside, by reading back its tables and by comparing rendered samples.
 * A tank is prepared with a sample rate first; after that, parameters reach it through configure,
 * which takes no audio, or along with a process call, which overwrites the block in place. Delay
 * contents and glides carry over between calls, so a scenario can be built from several renders on
 * one tank. The sample-for-sample comparisons rely on prepare filling the random tables
 * identically, so that two tanks given the same history must give the same output.
 */
#include "dsp/ReverbModule.h"
#include "dsp/ReverbTank.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
    // Values go through deriveReverbParams, so the fields not named here hold whatever it derives.
    // A test that needs an exact decay, pre-delay or diffusion overwrites that field in the
    // returned struct, after the derivation.
    ReverbParams paramsFor (int type, float size = 0.5f, float damping = 0.5f)
    {
        ReverbSettings settings;
        settings.type = type;
        settings.size = size;
        settings.damping = damping;
        return deriveReverbParams (settings);
    }

    // Runs a mono signal through the tank in 512-sample blocks; returns the first channel.
    std::vector<float> render (ReverbTank& tank, const std::vector<float>& input, const ReverbParams& params)
    {
        std::vector<float> out;

        for (size_t start = 0; start < input.size(); start += 512)
        {
            // The last block is shorter when the input is no multiple of 512: 1300 samples go in
            // as 512, 512 and 276. The tank keeps its state between blocks and between calls, so a
            // second render continues the first.
            const auto n = std::min<size_t> (512, input.size() - start);
            juce::AudioBuffer<float> block (2, (int) n);
            block.copyFrom (0, 0, input.data() + start, (int) n);
            block.copyFrom (1, 0, input.data() + start, (int) n);
            tank.process (block, params);
            signals::append (out, block, 0);
        }

        return out;
    }
}

TEST (ReverbTank, RandomTablesComeFromTheFixedSeedOnEveryPrepare)
{
    const float jitter[8] = { 0.6122f, 0.9225f, 0.5516f, 0.5816f, 0.2573f, 0.5669f, 0.7147f, 0.5622f };
    const float sign[8] = { 1, -1, 1, -1, 1, -1, 1, -1 };
    const int outputIndex[8] = { 3, 4, 5, 1, 7, 6, 0, 2 };

    ReverbTank tank;

    // One tank is prepared three times, with the first rate coming back at the end. A generator
    // that ran on from the previous prepare, or tables that depended on the rate, would fail in
    // the second or third pass.
    for (const auto rate : { 48000.0, 44100.0, 48000.0 })
    {
        tank.prepare (rate);
        const auto& group = tank.getGroup (0);

        for (int j = 0; j < 8; ++j)
        {
            EXPECT_NEAR (group.jitter[j], jitter[j], 5.0e-5f) << j;
            EXPECT_EQ (group.sign[j], sign[j]) << j;
            EXPECT_EQ (group.outputIndex[j], outputIndex[j]) << j;
        }

        const auto& lines = tank.getLineTable();
        EXPECT_NEAR (lines.lengthFactor[0], 0.9358f, 5.0e-5f);
        EXPECT_NEAR (lines.lfoRate[0], 0.1595f, 5.0e-5f);
        EXPECT_NEAR (lines.lfoPhase[0], 4.422f, 5.0e-4f);

        for (int i = 0; i < 16; ++i)
        {
            EXPECT_GE (lines.lengthFactor[i], 0.92f);
            EXPECT_LT (lines.lengthFactor[i], 1.08f);
            EXPECT_GE (lines.lfoRate[i], 0.11f * (float) i + 0.13f);
        }

        for (int k = 1; k < 4; ++k)
        {
            // The order in the later groups is not pinned, only that it is a permutation. A
            // repeated index would send two lines to one output and leave another output empty.
            auto order = std::vector<int> (tank.getGroup (k).outputIndex, tank.getGroup (k).outputIndex + 8);
            std::sort (order.begin(), order.end());
            EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 })) << k;
        }
    }
}

TEST (ReverbTank, LengthsAndGainsFollowTheGeometry)
{
    struct Case
    {
        double rate;
        int type;
        float size, damping, diffuse, decaySeconds;
        double firstGroupBase;      // samples
        double lineMs;              // unfactored length of line 0
        double highDecayRatio;      // held to 0.15..1
        double t60;
    };

    // The first-group bases are times converted to samples: 456 is 9.5 ms at 48 kHz, so the 96 kHz
    // case doubles it to 912 while the 29 ms line length and the decay stay put. The last two
    // cases cover the ends of the decay range, where 0 selects the type's own 0.875 s and 50 s is
    // held to 30 s.
    const Case cases[] = {
        { 48000, 0, 0.5f, 0.5f, 1, 2.0f, 456, 29, 0.55, 2.0 },
        { 96000, 0, 0.5f, 0.5f, 1, 2.0f, 912, 29, 0.55, 2.0 },
        { 48000, 0, 0.5f, 0.0f, 1, 2.0f, 456, 29, 1.0, 2.0 },                       // 2^1.3 x 0.55, held at 1
        { 48000, 2, 0.0f, 1.0f, 1, 3.0f, 840, 45, 0.55 / std::exp2 (1.3), 3.0 },
        { 48000, 2, 1.0f, 0.5f, 2.8284271f, 3.0f, 0.056 * 48000, 110, 0.55, 3.0 },  // diffusion held to 56 ms
        { 48000, 1, 0.5f, 0.5f, 0.35355339f, 0.0f, 0.35355339 * 672, 38.5, 0.5, 0.875 },  // no decay: the type's fallback
        { 48000, 1, 0.5f, 0.5f, 1, 50.0f, 672, 38.5, 0.5, 30.0 },
    };

    for (const auto& c : cases)
    {
        auto params = paramsFor (c.type, c.size, c.damping);
        params.diffuseScale = c.diffuse;
        params.effectiveDecaySeconds = c.decaySeconds;

        ReverbTank tank;
        tank.prepare (c.rate);
        tank.configure (params);

        auto base = c.firstGroupBase;

        // The base halves from group to group, for example 456, 228, 114 and 57 samples.
        for (int k = 0; k < 4; ++k, base *= 0.5)
        {
            const auto& group = tank.getGroup (k);

            for (int j = 0; j < 8; ++j)
            {
                const auto expected = std::max (1.0, (group.jitter[j] + j) * base * 0.125);
                EXPECT_NEAR (group.targetLength[j], expected, 1.0e-3 * expected) << c.type << " group " << k << " line " << j;
                // The whole-sample length truncates, so 34.9 becomes 34. The small offset keeps a
                // target that rounding left just under an integer from losing a full sample.
                EXPECT_EQ (group.length[j], std::max (1, (int) (group.targetLength[j] + 1.0e-4f))) << k << " " << j;
            }
        }

        const auto& lines = tank.getLineTable();

        for (int i = 0; i < 16; ++i)
        {
            const auto samples = std::exp2 (i / 16.0) * c.lineMs * 0.001 * c.rate * lines.lengthFactor[i];
            const auto seconds = samples / c.rate;
            EXPECT_NEAR (lines.targetLength[i], samples, 1.0e-4 * samples) << c.type << " line " << i;
            // The first configuration after prepare puts the lines straight on their targets; only
            // later ones glide.
            EXPECT_EQ (lines.currentLength[i], lines.targetLength[i]);
            // A line loses 60 dB over t60 seconds, so a single pass costs its share of that. At 29
            // ms x 0.9358 and a 2 s decay the gain is 10^(-3 x 0.02714 / 2), about 0.911. Longer
            // lines get lower gains, which makes them all decay at the same speed.
            EXPECT_NEAR (lines.feedbackGain[i], std::pow (10.0, -3.0 * seconds / c.t60), 1.0e-5) << c.type << " line " << i;
            // High frequencies use the same formula with a shortened decay, which is not allowed
            // below 0.05 s.
            EXPECT_NEAR (lines.highGain[i], std::pow (10.0, -3.0 * seconds / std::max (c.highDecayRatio * c.t60, 0.05)), 1.0e-5)
                << c.type << " line " << i;
        }
    }

    // A Hall sized so that line 0 is 50 ms long: at a 2 s decay it loses 1.5 dB per pass.
    ReverbTank tank;
    tank.prepare (48000.0);
    const auto geometry = reverbGeometry (2);
    auto params = paramsFor (2);
    params.size = (50.0f / tank.getLineTable().lengthFactor[0] - geometry.lineMsAtSize0) / (geometry.lineMsAtSize1 - geometry.lineMsAtSize0);
    params.effectiveDecaySeconds = 2.0f;
    tank.configure (params);
    EXPECT_NEAR (tank.getLineTable().targetLength[0], 2400.0f, 0.01f);
    EXPECT_NEAR (tank.getLineTable().feedbackGain[0], 0.841, 1.0e-3);
}

TEST (ReverbTank, LaterConfigurationsGlideTheLinesInsteadOfJumping)
{
    ReverbTank tank;
    tank.prepare (48000.0);
    auto params = paramsFor (0, 0.2f);
    render (tank, std::vector<float> (512, 0.0f), params);
    // Copied by value, since the table goes on changing with the next render.
    const auto before = tank.getLineTable().currentLength[0];

    params.size = 0.9f;
    render (tank, std::vector<float> (1, 0.0f), params);
    const auto& lines = tank.getLineTable();
    // One sample moves the length by 0.0004 of the remaining distance, so a single-sample render
    // shows exactly one glide step.
    EXPECT_NEAR (lines.currentLength[0], before + (lines.targetLength[0] - before) * 0.0004f, 1.0e-3f);

}

TEST (ReverbTank, AnUnchangedConfigurationLeavesEveryGlideWhereItIs)
{
    // Two tanks with one history, caught while their lengths, gains and pre-delay glide; one
    // of them is configured once more with the same parameters.
    ReverbTank tanks[2];
    auto params = paramsFor (1, 0.2f, 0.3f);
    const auto noise = signals::noise (4800, 0.5f, 7);
    const auto moreNoise = signals::noise (9600, 0.5f, 8);

    for (auto& tank : tanks)
    {
        tank.prepare (48000.0);
        render (tank, noise, params);
    }

    params.size = 0.8f;
    params.damping = 0.9f;
    params.effectiveDecaySeconds = 1.5f;
    params.preDelayMs = 40.0f;
    std::vector<float> outputs[2];

    // At 0.0004 per sample, 100 samples cover only about 4 % of the way to the new lengths, so the
    // glides are still far from done when the extra configure arrives.
    for (auto& tank : tanks)
        render (tank, std::vector<float> (100, 0.25f), params);

    tanks[1].configure (params);

    const auto& a = tanks[0].getLineTable();
    const auto& b = tanks[1].getLineTable();

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (a.currentLength[i], b.currentLength[i]) << i;
        // Guards the test itself: with the glides already finished, the two tanks would agree even
        // if configuring again made them jump to their targets.
        EXPECT_NE (a.currentLength[i], a.targetLength[i]) << i;
        EXPECT_EQ (tanks[0].getSmoothedFeedbackGains()[i], tanks[1].getSmoothedFeedbackGains()[i]) << i;
        EXPECT_EQ (tanks[0].getSmoothedHighGains()[i], tanks[1].getSmoothedHighGains()[i]) << i;
        EXPECT_NE (tanks[0].getSmoothedFeedbackGains()[i], a.feedbackGain[i]) << i;
    }

    // The longer render also brings out state that the getters do not show, such as the pre-delay
    // fade.
    for (int t = 0; t < 2; ++t)
        outputs[t] = render (tanks[t], moreNoise, params);

    EXPECT_EQ (signals::firstDifference (outputs[0], outputs[1]), -1);
}

TEST (ReverbTank, APreDelayChangeCrossfadesWithoutAClick)
{
    // The largest second difference of the output: a jump in the pre-delay read shows up
    // as a spike many times the size of a steady low tone's.
    const auto roughness = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        double worst = 0.0;

        // Starts two samples in because the second difference needs both predecessors.
        for (size_t i = from + 2; i < to; ++i)
            worst = std::max (worst, (double) std::abs (x[i] - 2.0f * x[i - 1] + x[i - 2]));

        return worst;
    };

    ReverbTank tank;
    tank.prepare (48000.0);
    auto params = paramsFor (0);
    params.preDelayMs = 10.0f;

    const auto tone = signals::sine (217.0, 48000.0, 96000, 0.5f);
    auto out = render (tank, std::vector<float> (tone.begin(), tone.begin() + 48000), params);
    // Measured over the second half of the first second, after the onset of the tone has passed.
    const auto steady = roughness (out, 24000, 48000);

    params.preDelayMs = 200.0f;
    // The tone resumes at the sample where the first render stopped, so the input has no jump of
    // its own that could be taken for a click.
    const auto changed = render (tank, std::vector<float> (tone.begin() + 48000, tone.end()), params);
    EXPECT_LT (roughness (changed, 0, 4800), 2.0 * steady);
    EXPECT_GT (steady, 0.0);
}

namespace
{
    // Runs both channels of `signal` through the tank in blocks of the given sizes in turn;
    // a one-channel signal goes through the tank's mono branch. `change` applies from sample `changeAt`.
    juce::AudioBuffer<float> renderInBlocks (ReverbTank& tank, juce::AudioBuffer<float> signal, ReverbParams params,
                                             const std::vector<int>& blockSizes, const ReverbParams& change, int changeAt)
    {
        size_t next = 0;

        for (int start = 0; start < signal.getNumSamples();)
        {
            if (start >= changeAt)
                params = change;

            // Blocks are cut at `changeAt`, so the change lands on the same sample whatever the
            // block sizes are. This needs `changeAt` to lie within the signal and the block sizes
            // to be positive.
            const auto end = start < changeAt ? changeAt : signal.getNumSamples();
            const auto n = std::min (blockSizes[next], end - start);
            // The view refers to the samples of `signal` without copying them, so the tank writes
            // its output straight into the buffer that is returned.
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
            tank.process (view, params);
            start += n;
            next = (next + 1) % blockSizes.size();
        }

        return signal;
    }
}

TEST (ReverbTank, BlockRenderMatchesTheFrameByFrameRender)
{
    struct Case { int type; float size, modulation; double rate; int channels; std::vector<int> blockSizes; };
    const Case cases[] = {
        { 2, 0.5f, 1.0f, 48000.0, 2, { 512 } },
        { 0, 0.0f, 2.0f, 22050.0, 2, { 512 } },
        { 0, 0.0f, 2.0f, 22050.0, 1, { 61 } },
        { 1, 1.0f, 0.25f, 96000.0, 2, { 61 } },
        { 1, 0.3f, 1.0f, 44100.0, 1, { 512, 61 } },
        { 2, 1.0f, 2.0f, 192000.0, 2, { 61, 512 } },
        { 0, 0.7f, 0.5f, 48000.0, 1, { 512 } },
    };

    for (const auto& c : cases)
    {
        // The block render takes over once the glides after the start have settled (up to half a
        // second); the second burst plays through it, and the change brings the frame-by-frame
        // render back for its glides.
        const auto length = (int) (1.4 * c.rate);
        const auto changeAt = (int) (1.0 * c.rate);
        juce::AudioBuffer<float> input (c.channels, length);
        input.clear();

        for (int ch = 0; ch < c.channels; ++ch)
            for (const auto seconds : { 0.0, 0.7 })
            {
                const auto burst = signals::noise ((int) (0.1 * c.rate), 0.5f, 60 + ch);
                input.copyFrom (ch, (int) (seconds * c.rate), burst.data(), (int) burst.size());
            }

        auto params = paramsFor (c.type, c.size);
        params.modulation = c.modulation;
        auto change = params;
        // At size 1 the limit leaves the size as it was, and the pre-delay is then what differs
        // after the change.
        change.size = std::min (1.0f, c.size + 0.2f);
        change.preDelayMs = 30.0f;

        ReverbTank blockTank, frameTank;
        blockTank.prepare (c.rate);
        frameTank.prepare (c.rate);
        const auto blocks = renderInBlocks (blockTank, input, params, c.blockSizes, change, changeAt);
        // Blocks of one sample give the reference render for the same input and the same change.
        const auto frames = renderInBlocks (frameTank, input, params, { 1 }, change, changeAt);

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (signals::firstDifference (signals::channel (blocks, ch), signals::channel (frames, ch)), -1)
                << "type " << c.type << " size " << c.size << " at " << c.rate << ", " << c.channels << " channels, channel " << ch;

        // Two silent outputs would match as well, so the part after the change must hold a real
        // signal.
        EXPECT_GT (blocks.getMagnitude (0, changeAt, length - changeAt), 1.0e-3f) << c.type << " " << c.rate;
    }
}

TEST (ReverbTank, NonFiniteParametersReadAsTheirDefaults)
{
    struct Field { const char* name; float ReverbParams::*member; float fallback; };
    const Field fields[] = {
        { "size", &ReverbParams::size, 0.5f },
        { "damping", &ReverbParams::damping, 0.5f },
        { "preDelayMs", &ReverbParams::preDelayMs, 0.0f },
        { "effectiveDecaySeconds", &ReverbParams::effectiveDecaySeconds, 0.0f },   // the type's fallback decay
        { "density", &ReverbParams::density, 1.0f },
        { "modulation", &ReverbParams::modulation, 1.0f },
        { "diffuseScale", &ReverbParams::diffuseScale, 1.0f },
    };

    // The base values all differ from the fallbacks, so a field that kept its base value instead
    // of its default would alter the output.
    auto base = paramsFor (0, 0.3f, 0.2f);
    base.preDelayMs = 20.0f;
    base.effectiveDecaySeconds = 1.2f;
    base.density = 1.5f;
    base.modulation = 1.5f;
    base.diffuseScale = 2.0f;

    auto input = signals::noise (2400, 0.5f, 9);
    input.resize (9600, 0.0f);

    for (const auto& field : fields)
    {
        auto expectedParams = base;
        expectedParams.*field.member = field.fallback;
        ReverbTank reference;
        reference.prepare (48000.0);
        const auto expected = render (reference, input, expectedParams);

        // Infinity is not held to the end of a range: an infinite decay reads as 0, and so as the
        // type's fallback, not as the 30 s maximum.
        for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity() })
        {
            auto params = base;
            params.*field.member = value;
            // A new tank for each value keeps the state left by one bad value out of the next
            // comparison.
            ReverbTank tank;
            tank.prepare (48000.0);
            const auto out = render (tank, input, params);

            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); })) << field.name << " = " << value;
            EXPECT_EQ (signals::firstDifference (out, expected), -1) << field.name << " = " << value;
        }
    }
}
