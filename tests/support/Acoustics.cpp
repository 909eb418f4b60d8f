/*
 * Measures band power and reverberation time of recorded signals. bandPower averages the spectra
 * of overlapping windowed frames, while decayTimeSeconds filters an impulse response in the time
 * domain and fits a line to its decay. Neither keeps state between calls.
 */
#include "support/Acoustics.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace acoustics
{
    namespace
    {
        constexpr int kFftOrder = 13;
        constexpr int kFftSize = 1 << kFftOrder;

        // RBJ cookbook band-pass with 0 dB peak, in double.
        class BandPass
        {
        public:
            // All coefficients are divided by a0, so process needs no division. The middle
            // feed-forward coefficient of this filter is zero, which is why there is no b1.
            BandPass (double sampleRate, double centreHz, double q)
            {
                const auto w0 = juce::MathConstants<double>::twoPi * centreHz / sampleRate;
                const auto alpha = std::sin (w0) / (2.0 * q);
                const auto a0 = 1.0 + alpha;
                b0 = alpha / a0;
                b2 = -alpha / a0;
                a1 = -2.0 * std::cos (w0) / a0;
                a2 = (1.0 - alpha) / a0;
            }

            double process (double x) noexcept
            {
                const auto y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
                // The older value has to be moved on before the newer one is overwritten.
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }

        private:
            double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        };
    }

    double bandPower (const std::vector<float>& signal, double sampleRate, double lowHz, double highHz, int skip)
    {
        juce::dsp::FFT fft (kFftOrder);
        // The transform works in place and needs twice the FFT size.
        std::vector<float> frame (2 * kFftSize);
        double power = 0.0;
        int frames = 0;

        // Frames overlap by half, and a tail shorter than a frame is dropped: 20000 samples give
        // frames at 0, 4096 and 8192.
        for (size_t start = (size_t) skip; start + kFftSize <= signal.size(); start += kFftSize / 2, ++frames)
        {
            // Clears the previous frame's spectrum, including the upper half that the samples do
            // not overwrite.
            std::fill (frame.begin(), frame.end(), 0.0f);

            for (int i = 0; i < kFftSize; ++i)
                frame[(size_t) i] = signal[start + (size_t) i]
                                  * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / kFftSize));

            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (int bin = 1; bin < kFftSize / 2; ++bin)
            {
                const auto hz = bin * sampleRate / kFftSize;

                // The upper limit is exclusive, so adjoining bands never count a bin twice.
                if (hz >= lowHz && hz < highHz)
                    power += (double) frame[(size_t) bin] * frame[(size_t) bin];
            }
        }

        return frames > 0 ? power / frames : 0.0;
    }

    double decayTimeSeconds (const std::vector<float>& impulseResponse, double sampleRate, double centreHz)
    {
        // Two cascaded sections give an octave band with steep enough skirts.
        BandPass first (sampleRate, centreHz, 1.41), second (sampleRate, centreHz, 1.41);
        std::vector<double> energy (impulseResponse.size());

        for (size_t i = 0; i < impulseResponse.size(); ++i)
        {
            const auto y = second.process (first.process (impulseResponse[i]));
            energy[i] = y * y;
        }

        // Sums backwards, so each entry becomes the energy from there to the end: 4, 2, 1 turns
        // into 7, 3, 1. The curve never rises, which makes it fit for a line.
        for (size_t i = energy.size() - 1; i > 0; --i)
            energy[i - 1] += energy[i];

        const auto total = energy.front();
        double sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
        int count = 0;

        for (size_t i = 0; i < energy.size(); ++i)
        {
            // For a silent response this is 0 / 0, and NaN fails both comparisons below, so the
            // function returns 0.
            const auto level = 10.0 * std::log10 (energy[i] / total);

            if (level <= -5.0 && level >= -25.0)
            {
                const auto t = (double) i / sampleRate;
                sumT += t;
                sumL += level;
                sumTT += t * t;
                sumTL += t * level;
                ++count;
            }
        }

        if (count < 2)
            return 0.0;

        // Least-squares slope in dB per second, negative for a decay: -30 dB/s gives 2 s. Two
        // points at least are needed to keep the divisor from being zero.
        const auto slope = (count * sumTL - sumT * sumL) / (count * sumTT - sumT * sumT);
        return -60.0 / slope;
    }
}
