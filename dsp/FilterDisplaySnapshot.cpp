/*
 * Carries the filter's display values from the audio thread to the panel without a lock, by
 * copying a plain struct into separate atomics and back. store and load must cover the same
 * fields, or the panel would draw a stale one.
 */
#include "dsp/FilterDisplaySnapshot.h"

void PublishedFilterSnapshot::store (const FilterDisplaySnapshot& s) noexcept
{
    // Relaxed order is enough because no other memory is handed over through these words; a reader
    // needs each value whole, not a consistent set.
    constexpr auto order = std::memory_order_relaxed;
    displayFrequency.store (s.displayFrequency, order);
    lowPassSide.store (s.lowPassSide ? 1u : 0u, order);
    lowPassCutoff.store (s.lowPassCutoff, order);
    highPassCutoff.store (s.highPassCutoff, order);
    lowPassQ.store (s.lowPassQ, order);
    highPassQ.store (s.highPassQ, order);
    gain.store (s.gain, order);
    lowPassOrder.store (s.lowPassOrder, order);
    highPassOrder.store (s.highPassOrder, order);
    isComb.store (s.isComb ? 1u : 0u, order);
    combFrequency.store (s.combFrequency, order);
    combQ.store (s.combQ, order);
    combWet.store (s.combWet, order);
    combFeedback.store (s.combFeedback, order);
    mix.store (s.mix, order);
}

FilterDisplaySnapshot PublishedFilterSnapshot::load() const noexcept
{
    // The result is a private copy, so the caller can draw from it while later blocks are being
    // stored.
    constexpr auto order = std::memory_order_relaxed;
    FilterDisplaySnapshot s;
    s.displayFrequency = displayFrequency.load (order);
    s.lowPassSide = lowPassSide.load (order) != 0;
    s.lowPassCutoff = lowPassCutoff.load (order);
    s.highPassCutoff = highPassCutoff.load (order);
    s.lowPassQ = lowPassQ.load (order);
    s.highPassQ = highPassQ.load (order);
    s.gain = gain.load (order);
    s.lowPassOrder = lowPassOrder.load (order);
    s.highPassOrder = highPassOrder.load (order);
    s.isComb = isComb.load (order) != 0;
    s.combFrequency = combFrequency.load (order);
    s.combQ = combQ.load (order);
    s.combWet = combWet.load (order);
    s.combFeedback = combFeedback.load (order);
    s.mix = mix.load (order);
    return s;
}
