/*
 * Runs the audio callback: clears surplus outputs, cuts the host's block into parts no longer than
 * the prepared size, and takes each part through input stage, module chain and output stage. The
 * dry path stores a part before the input gain touches it and is mixed back in at the end with the
 * chain's latency. Settings that several stages must agree on are gathered once per part in a
 * ChainContext. Fade gains, decaying peaks, the host tempo and the solo delay carry over from one
 * part to the next, so the order of the steps matters.
 */
#include "engine/QuorvAudioProcessor.h"

#include "engine/SettingsReaders.h"
#include "engine/TailEstimate.h"

#include "dsp/FloatCompare.h"

namespace
{
    constexpr float kSilenceDb = -100.0f;
    constexpr double kSoloFadeSeconds = 0.012;
    constexpr double kPeakDecaySeconds = 0.8;

    // The comparison is strict, so -100 dB itself gives exactly 0, as does NaN; -20 dB gives 10^-1
    // = 0.1.
    float decibelsToGain (float dB)
    {
        return dB > kSilenceDb ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    }

    // At unity the samples stay untouched, which is what lets processInputStage treat the dry
    // path's copy and the buffer as the same signal.
    void applyGainUnlessUnity (juce::AudioBuffer<float>& buffer, float gain)
    {
        if (! nearlyEqual (gain, 1.0f))
            buffer.applyGain (gain);
    }

    void analyse (LevelAnalyser& analyser, const juce::AudioBuffer<float>& buffer)
    {
        // A mono buffer passes null for the right channel, and one without channels is not
        // analysed.
        const auto channels = buffer.getNumChannels();

        if (channels > 0)
            analyser.process (buffer.getReadPointer (0), channels > 1 ? buffer.getReadPointer (1) : nullptr,
                              buffer.getNumSamples());
    }

    // The input analyser on the block the dry path stored, with the output analyser on the
    // processed block: their recursions overlap.
    void analyseWithInput (LevelAnalyser& input, const DryPath& dryPath, LevelAnalyser& output,
                           const juce::AudioBuffer<float>& buffer)
    {
        const auto stereo = buffer.getNumChannels() > 1;
        LevelAnalyser::Runs in {}, out {};
        in.firstLength = dryPath.pushedRuns (0, in.left[0], in.left[1]);

        if (stereo)
            dryPath.pushedRuns (1, in.right[0], in.right[1]);

        // The processed block is contiguous, so its first run spans all the samples and the second
        // is left with none.
        out.left[0] = out.left[1] = buffer.getReadPointer (0);
        out.right[0] = out.right[1] = stereo ? buffer.getReadPointer (1) : nullptr;
        out.firstLength = buffer.getNumSamples();

        LevelAnalyser::processTogether (input, in, output, out, buffer.getNumSamples());
    }

    // A view of the first numChannels channels and numSamples samples of a buffer; no allocation.
    juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples)
    {
        return { buffer.getArrayOfWritePointers(), numChannels, startSample, numSamples };
    }
}

// Built on the stack for one sub-block and passed on by const reference, so the tail estimate sees
// the same delay and reverb settings as the audio.
struct QuorvAudioProcessor::ChainContext
{
    ParameterReader read;
    std::array<bool, kNumModules> running;     // each switch read once for the block
    DelaySettings delaySettings;
    ReverbSettings reverbSettings;
    double bpm;
    int solo;
    int latency;
    // Gain change per sample of a solo fade: at 48 kHz, 0.012 s is 576 samples and the step is
    // 1/576.
    float fadeStep;
    // Factor for a whole block, so the fall does not depend on block size: 480 samples at 48 kHz
    // give exp (-480 / 38400), about 0.988.
    float peakDecay;
    bool inputAnalysisWaits;    // the input analyser runs with the output analyser
};

void QuorvAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // Outputs without a matching input can arrive holding stale data. The buffer's own channel
    // count bounds the loop too, as it may be the smaller one.
    for (auto ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Before preparation the input passes through unprocessed. The loop below also depends on this
    // check: a step of 0 would never end.
    if (preparedBlockSize <= 0)
        return;

    if (numSamples <= preparedBlockSize)
    {
        processSubBlock (buffer);
        return;
    }

    // No stage may see more samples than it was prepared for.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // The view shares the host's channel pointers, so processing lands directly in the host's
        // buffer. With 512 prepared, 1200 samples become parts of 512, 512 and 176.
        auto part = viewOf (buffer, buffer.getNumChannels(), start, std::min (preparedBlockSize, numSamples - start));
        processSubBlock (part);
    }
}

void QuorvAudioProcessor::processSubBlock (juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < kNumMacros; ++i)
    {
        // A macro value that is not finite counts as 0, or it would spread to the parameters
        // assigned to it.
        const auto value = pointers.macroParams[i]->load (std::memory_order_relaxed);
        macroValues[i] = std::isfinite (value) ? value : 0.0f;
    }

    // The assignment table is acquired once per sub-block: a second call could swap in a newer
    // table and leave two stages working with different values.
    const ParameterReader read { macroSlots.acquireForAudio(), macroValues, &pointers.defaults };

    // Pushed before the input gain, so the dry signal is the host's input as it came. The input
    // stage then asks whether this pushed block can serve the analyser.
    dryPath.pushBlock (buffer);
    // Must run before the context is built, because it refreshes hostBpm, which the context
    // copies.
    const auto inputAnalysisWaits = processInputStage (buffer, read);

    const auto fs = (float) currentSampleRate.load (std::memory_order_relaxed);

    std::array<bool, kNumModules> running;

    for (int m = 0; m < kNumModules; ++m)
        running[(size_t) m] = read.flag (pointers.moduleOn[m]);

    // A switched-off module's record is never used: nothing is read for it.
    const ChainContext context {
        read,
        running,
        running[delayModule] ? readDelaySettings (read, pointers.delay) : DelaySettings {},
        running[reverbModule] ? readReverbSettings (read, pointers.reverb, hostBpm) : ReverbSettings {},
        hostBpm,
        soloModule.load (std::memory_order_relaxed),
        latencyForSettings (running[dynamicsModule], read.integer (pointers.dynamics.stage)),
        1.0f / std::max (fs * (float) kSoloFadeSeconds, 1.0f),
        std::exp (-(float) buffer.getNumSamples() / (fs * (float) kPeakDecaySeconds)),
        inputAnalysisWaits
    };

    processChain (buffer, context);
    processOutputStage (buffer, context);
}

// At unity input gain the dry path holds the very block the input analyser reads, so the analyser
// waits for the output stage and runs with the output analyser; returns true then.
bool QuorvAudioProcessor::processInputStage (juce::AudioBuffer<float>& buffer, const ParameterReader& read)
{
    const auto gain = decibelsToGain (read.value (pointers.main.inGain));
    applyGainUnlessUnity (buffer, gain);
    const auto waits = nearlyEqual (gain, 1.0f) && dryPath.holdsPushedBlockOf (buffer);

    if (! waits)
        analyse (inputAnalyser, buffer);

    // If the host offers no play head, position or tempo, hostBpm keeps its last value.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                hostBpm = *bpm;

    return waits;
}

// The utility stage lies outside the routable order and takes no part in solo: it runs either
// before the first module or after the last, as prePost is below 0.5 or not.
void QuorvAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, const ChainContext& context)
{
    const auto& read = context.read;
    const auto utilityOn = read.flag (pointers.utility.on);
    const auto utilityFirst = read.value (pointers.utility.prePost) < 0.5f;

    if (utilityOn && utilityFirst)
        utility.process (buffer, readUtilitySettings (read, pointers.utility));

    for (auto module : getModuleOrder())
        processModule (module, buffer, context);

    if (utilityOn && ! utilityFirst)
        utility.process (buffer, readUtilitySettings (read, pointers.utility));
}

// Takes one module through a block. Its stored gain moves towards 1 when no other module is soloed
// and towards 0 otherwise. At the target the module is either fully in or idle; in between, its
// output is crossfaded with its input. The on switch is separate from that gain and acts at once.
void QuorvAudioProcessor::processModule (int module, juce::AudioBuffer<float>& buffer, const ChainContext& context)
{
    const auto target = (context.solo == -1 || context.solo == module) ? 1.0f : 0.0f;
    const auto running = context.running[(size_t) module];
    const auto numChannels = std::min (buffer.getNumChannels(), crossfadeBuffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    // Only a view: fadeModuleOutput reads these same samples through crossfadeBuffer.
    auto dry = viewOf (crossfadeBuffer, numChannels, 0, numSamples);
    float peak = 0.0f;

    // The limiter delays its own output; whenever dynamics is not fully in the path its
    // input is delayed by the same amount, so the wet path always matches the reported latency.
    const auto holdsLatency = module == dynamicsModule && context.latency > 0;

    // The delay holds audio from the last time it was fed; starting again from that would
    // replay it.
    if (holdsLatency && ! soloDelayFed)
        soloLatencyDelay.reset();

    // Only dynamics may set this. For the other modules holdsLatency is false, and storing that
    // would make the delay reset on every block.
    if (module == dynamicsModule)
        soloDelayFed = holdsLatency;

    // Has to run before runModule, which overwrites the buffer in place.
    const auto copyInput = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

        if (holdsLatency)
            soloLatencyDelay.process (dry, numChannels, context.latency);
    };

    const auto gain = moduleGains[module];

    // Happens as a fade-in starts from exactly 0. It must precede the push or copy below, so that
    // the history taken from the delay ends where this block begins.
    if (holdsLatency && running && gain == 0.0f && target > 0.5f)
        refillDynamicsLookahead (numChannels, context);

    // Running fully in, dynamics needs no delayed copy of its input: the solo delay only
    // takes the block in, ready for a later fade.
    const auto fullyIn = gain == target && target > 0.5f && running;

    // Exactly one of these branches feeds the block to the solo delay while there is latency to
    // hold; feeding it twice or not at all would shift the delayed signal.
    if (holdsLatency && fullyIn)
        soloLatencyDelay.push (buffer, numChannels);
    else if (holdsLatency)
        copyInput();

    // Exact comparison works because the fades clamp the gain, so it lands on 0 or 1 precisely.
    if (gain == target)
    {
        if (target > 0.5f && running)
        {
            runModule (module, buffer, context);
            applyModuleTrim (module, buffer, context.read);
            peak = buffer.getMagnitude (0, numSamples);
        }
        else
        {
            // With no latency to hold, the buffer already is the untouched input and stays as it
            // is.
            if (holdsLatency)
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.copyFrom (ch, 0, dry, ch, 0, numSamples);

            resetIdleModule (module);
        }
    }
    else if (running)
    {
        // With latency held, the delayed copy was already made above.
        if (! holdsLatency)
            copyInput();

        runModule (module, buffer, context);
        applyModuleTrim (module, buffer, context.read);
        fadeModuleOutput (module, buffer, numChannels, target, context.fadeStep);
        peak = buffer.getMagnitude (0, numSamples);
    }
    else
    {
        // Nothing is heard from a module that is off, so only the gain moves, by a block's worth
        // of steps: 288 samples at 1/576 move it by 0.5.
        const auto step = (float) numSamples * context.fadeStep;
        moduleGains[module] = juce::jlimit (0.0f, 1.0f, target > 0.5f ? gain + step : gain - step);
        resetIdleModule (module);
    }

    // Rises at once to a louder block and otherwise decays, also while the module is idle and peak
    // is 0.
    auto& storedPeak = moduleOutputPeaks[module];
    storedPeak.store (std::max (peak, storedPeak.load (std::memory_order_relaxed) * context.peakDecay),
                      std::memory_order_relaxed);

    // Written whether or not the module ran, so the tap shows the signal leaving this position
    // even when the module is bypassed.
    moduleTaps[module].write (buffer);
}

// Fully faded out, dynamics was reset and its look-ahead emptied: fading in from there it
// would play silence for its latency. Running it over the input it missed, which the solo
// delay still holds, refills its delay lines; that output is not heard.
void QuorvAudioProcessor::refillDynamicsLookahead (int numChannels, const ChainContext& context)
{
    // Both limits keep the copy inside the storage dynamicsHistory already has.
    const auto length = std::min (context.latency, dynamicsHistory.getNumSamples());
    const auto channels = std::min (numChannels, dynamicsHistory.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
        soloLatencyDelay.copyRecent (ch, length, dynamicsHistory.getWritePointer (ch));

    auto history = viewOf (dynamicsHistory, channels, 0, length);
    runModule (dynamicsModule, history, context);
}

// Linear crossfade from the copy in crossfadeBuffer, which must already hold this block's input,
// to the module's output.
void QuorvAudioProcessor::fadeModuleOutput (int module, juce::AudioBuffer<float>& buffer, int numChannels, float target, float step)
{
    const auto signedStep = target > 0.5f ? step : -step;
    const auto start = moduleGains[module];
    auto reached = start;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* in = crossfadeBuffer.getReadPointer (ch);
        // Every channel restarts from the same gain, so they ramp alike and the stored gain
        // advances once per block.
        auto g = start;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Gain 0 gives the input and 1 the output: in 0.2, out 0.6 and g 0.25 give 0.3.
            out[i] = in[i] + (out[i] - in[i]) * g;
            g = juce::jlimit (0.0f, 1.0f, g + signedStep);
        }

        reached = g;
    }

    moduleGains[module] = reached;
}

// Delay and reverb use the records in the context, which the tail estimate shares; the others read
// their settings here, only when they run.
void QuorvAudioProcessor::runModule (int module, juce::AudioBuffer<float>& buffer, const ChainContext& context)
{
    const auto& read = context.read;

    switch (module)
    {
        case saturationModule: saturation.process (buffer, readSaturationSettings (read, pointers.saturation)); break;
        case eqModule:         eq.process (buffer, readEqSettings (read, pointers.eq)); break;
        case filterModule:     filter.process (buffer, readFilterSettings (read, pointers.filter)); break;
        case dynamicsModule:   dynamics.process (buffer, readDynamicsSettings (read, pointers.dynamics)); break;
        case delayModule:      delay.process (buffer, context.delaySettings, context.bpm); break;
        case reverbModule:     reverb.process (buffer, context.reverbSettings); break;
        default: break;
    }
}

// Applied before the crossfade, so the trim fades in and out with the module and leaves the dry
// side alone.
void QuorvAudioProcessor::applyModuleTrim (int module, juce::AudioBuffer<float>& buffer, const ParameterReader& read)
{
    const auto dB = read.value (pointers.moduleTrim[module]);

    if (dB != 0.0f)
        buffer.applyGain (decibelsToGain (dB));
}

// The flag keeps an idle module from being cleared again on every block.
void QuorvAudioProcessor::resetIdleModule (int module)
{
    const auto resetOnce = [] (auto& dspModule)
    {
        if (! dspModule.idleResetDone)
        {
            dspModule.reset();
            dspModule.idleResetDone = true;
        }
    };

    // Saturation, EQ and filter are not reset here and keep their state.
    switch (module)
    {
        case dynamicsModule: resetOnce (dynamics); break;
        case delayModule:    resetOnce (delay); break;
        case reverbModule:   resetOnce (reverb); break;
        default: break;
    }
}

void QuorvAudioProcessor::processOutputStage (juce::AudioBuffer<float>& buffer, const ChainContext& context)
{
    const auto& read = context.read;

    // The message thread's timer hands it to the host.
    pendingLatency.store (context.latency, std::memory_order_relaxed);

    tailSeconds.store (estimateTailSeconds (context.running[delayModule], context.delaySettings,
                                            context.running[reverbModule], context.reverbSettings, context.bpm),
                       std::memory_order_relaxed);

    // Comes before the dry signal is mixed in, so the output gain scales only the processed
    // signal.
    applyGainUnlessUnity (buffer, decibelsToGain (read.value (pointers.main.outGain)));

    // Bypass is a mix of 0 rather than an early return: the modules keep running and the dry
    // signal keeps its latency.
    const auto bypassed = hostBypassed || read.flag (pointers.main.bypass);
    const auto targetMix = bypassed ? 0.0f : juce::jlimit (0.0f, 1.0f, read.value (pointers.main.mix));
    const auto targetDelta = deltaMonitoring.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
    const auto latency = pendingLatency.load (std::memory_order_relaxed);

    // A real mix lies in 0..1, so a negative one marks a value not yet set, which takes the target
    // directly. The delta below works the same way.
    if (dryPath.getCurrentMix() < 0.0f)
        dryPath.setCurrentMix (targetMix);

    if (dryPath.getCurrentDelta() < 0.0f)
        dryPath.setCurrentDelta (targetDelta);

    // After delta monitoring is switched off, mixWithDelta stays in use until the current delta is
    // back at 0.
    if (dryPath.getCurrentDelta() <= 0.0f && targetDelta <= 0.0f)
        dryPath.mixDryWet (buffer, targetMix, latency);
    else
        dryPath.mixWithDelta (buffer, targetMix, targetDelta, latency);

    // The dry path still holds this sub-block here; the next push comes with the next one. Either
    // way both analysers run once per sub-block.
    if (context.inputAnalysisWaits)
        analyseWithInput (inputAnalyser, dryPath, outputAnalyser, buffer);
    else
        analyse (outputAnalyser, buffer);
}
