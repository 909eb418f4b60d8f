#pragma once

// The HEAT characters' level-dependent constants and drive-dependent voicing filters.
namespace biquadType
{
    enum : int { identity, peaking, lowShelf, highShelf };
}

// Writes b0, b1, b2, a1, a2 normalised by a0 (cookbook forms). The frequency is limited to
// 10 Hz .. 0.45 fs, q to at least 0.1; a gain below 0.0001 dB or type 0 gives the identity.
void designBiquad (double (&coefficients)[5], int type, float frequency, float gainDb, float q, double sampleRate);

struct CharacterDynamics
{
    float attackMs, releaseMs;
    float depth;          // share of the drive taken away from quiet material
    float ratio;          // compression ratio; 1 does not compress
    float thresholdDb;
};

struct VoicingFilter
{
    int type;             // biquadType
    float frequency, gainDb, q;
};

struct CharacterVoicing
{
    VoicingFilter first, second;
};

// Mode clamped to 0..8.
const CharacterDynamics& characterDynamics (int mode);
const CharacterVoicing& characterVoicing (int mode);
