/*
 * Runs the filter beside JUCE's StateVariableTPTFilter on the same noise and expects equal floats,
 * as low-pass, band-pass and high-pass at 44.1 and 96 kHz. Both get the same calls in the same
 * order, so even a last-bit difference in the arithmetic fails.
 */
#include "dsp/TptFilter.h"

#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

TEST (TptFilter, MatchesTheFrameworkFilterSampleForSample)
{
    using FrameworkType = juce::dsp::StateVariableTPTFilterType;
    const std::pair<TptFilter::Type, FrameworkType> types[] = { { TptFilter::Type::lowpass, FrameworkType::lowpass },
                                                                 { TptFilter::Type::bandpass, FrameworkType::bandpass },
                                                                 { TptFilter::Type::highpass, FrameworkType::highpass } };
    const auto left = signals::noise (2048, 0.7f, 21);
    const auto right = signals::noise (2048, 0.7f, 22);

    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto& [type, frameworkType] : types)
        {
            TptFilter filter;
            filter.prepare (rate, type);

            juce::dsp::StateVariableTPTFilter<float> reference;
            reference.prepare ({ rate, 512, 2 });
            reference.setType (frameworkType);

            // The default resonance first, then retuned on the way, as a sweep would.
            for (size_t i = 0; i < left.size(); ++i)
            {
                if (i % 256 == 0)
                {
                    // The cutoff grows by a factor of 1.9 every 256 samples: 40 Hz at i = 0, 76 Hz
                    // at 256 and about 3575 Hz from 1792 on.
                    const auto cutoff = 40.0f * std::pow (1.9f, (float) (i / 256));
                    filter.setCutoffFrequency (cutoff);
                    reference.setCutoffFrequency (cutoff);

                    if (i >= 1024)
                    {
                        // Resonance goes from 1.3 at i = 1024 to 2.05 at i = 1792.
                        filter.setResonance (0.3f + (float) i / 1024.0f);
                        reference.setResonance (0.3f + (float) i / 1024.0f);
                    }
                }

                ASSERT_EQ (filter.processSample (0, left[i]), reference.processSample (0, left[i])) << rate << " " << i;
                ASSERT_EQ (filter.processSample (1, right[i]), reference.processSample (1, right[i])) << rate << " " << i;
            }

            filter.reset();
            reference.reset();
            // The state was full of noise, so anything a reset left behind on one side would show
            // in this first sample.
            EXPECT_EQ (filter.processSample (0, 0.25f), reference.processSample (0, 0.25f));
        }
    }
}
