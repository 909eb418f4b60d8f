#pragma once

#include <vector>

// Spectral and room-acoustic measurements for the reverb and shimmer tests.
namespace acoustics
{
    // Power in lowHz..highHz per sample, from Hann-windowed FFT frames of the signal after `skip`.
    double bandPower (const std::vector<float>& signal, double sampleRate, double lowHz, double highHz, int skip = 0);

    // Reverberation time (s) in the octave band around centreHz: the Schroeder decay curve of
    // the band-passed impulse response, fitted between -5 and -25 dB and extended to 60 dB.
    double decayTimeSeconds (const std::vector<float>& impulseResponse, double sampleRate, double centreHz);
}
