#pragma once

// The 18 note lengths in quarter-note beats, indexed like the delay division choices
// ("1/64T" .. "1/2D"), shared by the delay, the synced pre-delay and the tail estimate.
inline constexpr float beatDivisions[18] = { 1.0f / 24.0f, 1.0f / 16.0f, 1.0f / 12.0f, 3.0f / 32.0f, 1.0f / 8.0f,
                                             1.0f / 6.0f,  3.0f / 16.0f, 1.0f / 4.0f,  1.0f / 3.0f,  3.0f / 8.0f,
                                             1.0f / 2.0f,  2.0f / 3.0f,  3.0f / 4.0f,  1.0f,         4.0f / 3.0f,
                                             3.0f / 2.0f,  2.0f,         3.0f };

inline constexpr int kNumBeatDivisions = 18;
