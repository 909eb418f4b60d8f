#pragma once

// roundedTanh of each of in[0..numSamples) into out, which must not overlap in: the same
// floats bit for bit, several at a time.
void roundedTanhBlock (const float* __restrict in, float* __restrict out, int numSamples) noexcept;
