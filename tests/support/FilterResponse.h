#pragma once

// Frequency responses computed independently of the code under test.
namespace response
{
    // |H(e^jw)| of b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
    double biquadMagnitude (double b0, double b1, double b2, double a1, double a2, double frequency, double sampleRate);

    template <typename Coefficients>
    double biquadMagnitude (const Coefficients& c, double frequency, double sampleRate)
    {
        return biquadMagnitude (c.b0, c.b1, c.b2, c.a1, c.a2, frequency, sampleRate);
    }

    // Bilinear designs prewarped at f0 match their analog prototype at this normalised frequency.
    double warpedRatio (double frequency, double f0, double sampleRate);

    // Analog prototypes of the cookbook shelves (slope 1) and peaking filter, and the
    // Butterworth cuts, as magnitudes at the normalised frequency w.
    double lowShelfMagnitude (double w, double gainDb);
    double highShelfMagnitude (double w, double gainDb);
    double peakingMagnitude (double w, double gainDb, double q);
    double butterworthHighPassMagnitude (double w, int order);
    double butterworthLowPassMagnitude (double w, int order);

    double toDb (double gain);
}
