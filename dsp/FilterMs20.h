#pragma once

// The MS-20 character: per channel a Sallen-Key low-pass then high-pass, each section three
// TPT one-poles with feedback K from the last two, its loop saturating with strength N.
//
// The loop is one long recursion through the saturator. To keep it short, each sample's
// saturator input is formed from what the section kept of the previous sample (its two loop
// states, its input and its saturator output) by a linear form whose coefficients come from
// both samples' settings, instead of from the updated states, whose two one-pole steps would
// otherwise sit on the recursion. The states still take the plain one-pole steps. In exact
// arithmetic this is the plain loop; in float it differs by rounding and by the saturator's
// approximation of tanh, within the bound the tests hold against the plain loop with tanh.

// One sample's settings: the one-pole gains at the low-pass and high-pass cutoffs, the
// feedback K and the saturation strength N.
struct Ms20Tuning
{
    float A = 0.0f, B = 0.0f, feedback = 0.0f, saturation = 0.0f;
};

// What a section keeps of the previous sample, for the next saturator input.
struct Ms20Trail
{
    float state1 = 0.0f, state2 = 0.0f;     // the two loop states before that sample's steps
    float input = 0.0f;                     // the section's input after its first one-pole
    float saturated = 0.0f;                 // the saturator's output, in its own scale
};

// One channel: three one-pole states per section, the trails, and the settings of the
// previous sample, which its trails were taken with.
struct Ms20Channel
{
    double sampleRate = 48000.0;
    float lowState[3] {};
    float highState[3] {};
    Ms20Trail lowTrail, highTrail;
    Ms20Tuning tuned;
};

// The longest run processMs20Moving takes.
constexpr int kMs20MaxRun = 256;

// Per-frame settings of a run whose ramps move, field by field.
struct Ms20Run
{
    float A[kMs20MaxRun], B[kMs20MaxRun], feedback[kMs20MaxRun], saturation[kMs20MaxRun];
    float engage[kMs20MaxRun], weight[kMs20MaxRun];

    Ms20Tuning tuning (int j) const noexcept { return { A[j], B[j], feedback[j], saturation[j] }; }
};

// The runs write out = 0 + y * weight, where y is the character's output crossfaded with the
// dry input by the engage amount while that is below 1. Both channels in lanes when there are
// two; each comes out as it would alone.
void processMs20Held (Ms20Channel* channels, int numChannels, const float* const* dry, float* const* out,
                      int start, int count, const Ms20Tuning& tuning, float engage, float weight) noexcept;

// `count` up to kMs20MaxRun frames, frame j with run's entries j.
void processMs20Moving (Ms20Channel* channels, int numChannels, const float* const* dry, float* const* out,
                        int start, int count, const Ms20Run& run) noexcept;

// One sample of one channel, the character's output alone.
float processMs20Sample (Ms20Channel& channel, float x, const Ms20Tuning& tuning) noexcept;

// The loop's saturator: tanh to within 6e-7, absolute and relative, a rational function with
// rationalTanh's coefficients evaluated in a shallow tree rather than by Horner's rule, so
// that it adds as little as it can to the recursion.
float ms20Tanh (float x) noexcept;
