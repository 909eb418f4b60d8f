/*
 * Computes filter magnitudes in double precision, mostly by evaluating numerator and denominator
 * as complex numbers at one frequency and taking the size of their quotient. To compare a digital
 * design with its prototype, pass the frequency in hertz to biquadMagnitude and the result of
 * warpedRatio, as w, to the analog functions. All of them return linear gain, which toDb converts.
 */
#include "support/FilterResponse.h"

#include <cmath>
#include <complex>

namespace response
{
    namespace
    {
        using Complex = std::complex<double>;
        constexpr double kPi = 3.14159265358979323846;

        double ratioMagnitude (Complex numerator, Complex denominator)
        {
            return std::abs (numerator / denominator);
        }
    }

    double biquadMagnitude (double b0, double b1, double b2, double a1, double a2, double frequency, double sampleRate)
    {
        // z1 is a one-sample delay on the unit circle: at a quarter of the sample rate the angle
        // is -pi/2, so z1 is -j and z2 is -1.
        const auto z1 = std::polar (1.0, -2.0 * kPi * frequency / sampleRate);
        const auto z2 = z1 * z1;
        return ratioMagnitude (b0 + b1 * z1 + b2 * z2, 1.0 + a1 * z1 + a2 * z2);
    }

    double warpedRatio (double frequency, double f0, double sampleRate)
    {
        // Gives 1 at f0 whatever the sample rate. Both frequencies must stay below half the sample
        // rate, where the tangent has its pole.
        return std::tan (kPi * frequency / sampleRate) / std::tan (kPi * f0 / sampleRate);
    }

    double lowShelfMagnitude (double w, double gainDb)
    {
        // Divided by 40, not 20, because A is the square root of the shelf's gain: at w = 0 the
        // ratio is A * A over 1, so 12 dB gives A near 1.995 and a gain near 3.98.
        const auto A = std::pow (10.0, gainDb / 40.0);
        const Complex s (0.0, w);
        const auto k = std::sqrt (2.0 * A);
        return ratioMagnitude (A * (s * s + k * s + A), A * s * s + k * s + 1.0);
    }

    double highShelfMagnitude (double w, double gainDb)
    {
        const auto A = std::pow (10.0, gainDb / 40.0);
        const Complex s (0.0, w);
        const auto k = std::sqrt (2.0 * A);
        return ratioMagnitude (A * (A * s * s + k * s + 1.0), s * s + k * s + A);
    }

    double peakingMagnitude (double w, double gainDb, double q)
    {
        const auto A = std::pow (10.0, gainDb / 40.0);
        const Complex s (0.0, w);
        // At w = 1, s * s + 1 vanishes and the ratio is (A / q) / (1 / (A * q)) = A * A, whatever
        // q is.
        return ratioMagnitude (s * s + s * (A / q) + 1.0, s * s + s / (A * q) + 1.0);
    }

    double butterworthHighPassMagnitude (double w, int order)
    {
        // At w = 1, p is 1 for any order, giving 1 / sqrt (2), about -3 dB.
        const auto p = std::pow (w, 2.0 * order);
        return std::sqrt (p / (1.0 + p));
    }

    double butterworthLowPassMagnitude (double w, int order)
    {
        return 1.0 / std::sqrt (1.0 + std::pow (w, 2.0 * order));
    }

    double toDb (double gain)
    {
        return 20.0 * std::log10 (gain);
    }
}
