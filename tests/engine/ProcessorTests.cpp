/*
 * Pins down what the processor reports to a host and an editor: its identity, bus layouts, tail,
 * latency and parameter lookups by id. Tests of fixed answers use a bare processor, while those
 * that change parameters go through the harness. No test here runs an audio block, so each value
 * must be right straight after construction, a parameter change or prepareToPlay.
 */
#include "engine/QuorvAudioProcessor.h"

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (Processor, IdentifiesItselfWithOneUnnamedProgram)
{
    QuorvAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorvel");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    // The host must be given the very parameter the processor owns, so that its bypass switch and
    // main.bypass are one control.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("main.bypass"));
}

TEST (Processor, AcceptsMatchingMonoOrStereoBusesOnly)
{
    using Set = juce::AudioChannelSet;
    QuorvAudioProcessor processor;

    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    // Input and output match here, yet 5.1 is refused: the sides must be equal and also no wider
    // than stereo.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
}

TEST (Processor, ReportsNoTailOrLatencyBeforeTheFirstPrepare)
{
    QuorvAudioProcessor processor;
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (Processor, PrepareSetsTheLimiterLatencyAtOnce)
{
    struct Case { double rate; bool dynamicsOn; int stage; int latency; };
    // With dynamics on and stage 0, the figures equal 2 ms in whole samples less one: 96 - 1 = 95
    // at 48 kHz, 88 - 1 = 87 at 44.1 kHz and 192 - 1 = 191 at 96 kHz. Switching dynamics off or
    // choosing stage 1 brings the latency to 0.
    const Case cases[] = {
        { 48000.0, true, 0, 95 }, { 44100.0, true, 0, 87 }, { 96000.0, true, 0, 191 },
        { 0.0, true, 0, 95 },       // a rate of 0 counts as 48 kHz
        { 48000.0, false, 0, 0 }, { 48000.0, true, 1, 0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0, 512);
        // Set before prepareToPlay, which must work out the latency from these values itself, as
        // no block follows.
        h.set ("dyn.on", c.dynamicsOn ? 1.0f : 0.0f);
        h.set ("dyn.stage", (float) c.stage);
        h.processor.prepareToPlay (c.rate, 256);
        EXPECT_EQ (h.processor.getLatencySamples(), c.latency) << c.rate << " " << c.dynamicsOn << " " << c.stage;
        EXPECT_EQ (h.processor.pendingLatency.load(), c.latency);
    }
}

TEST (Processor, ByIdHelpersGiveNeutralResultsForUnknownIds)
{
    QuorvAudioProcessor processor;

    EXPECT_EQ (processor.getRawParameterPointer ("nope"), nullptr);
    EXPECT_EQ (processor.getParameterValue ("nope"), 0.0f);
    // A span of 1 rather than 0 keeps the result usable as a divisor.
    EXPECT_EQ (processor.getParameterSpan ("nope"), 1.0f);
    EXPECT_EQ (processor.getParameterValueText ("nope", 1.234f), "1.23");
    EXPECT_EQ (processor.getParameterDisplayName ("nope"), "nope");
    // The offset is dropped too: the answer is 0, not 3.
    EXPECT_EQ (processor.getValueWithOffset ("nope", 3.0f), 0.0f);
}

TEST (Processor, ByIdHelpersReadTheParameters)
{
    ProcessorHarness h;
    auto& p = h.processor;

    EXPECT_EQ (p.getRawParameterPointer ("sat.drive"), p.parameters.getRawParameterValue ("sat.drive"));
    // The span is maximum minus minimum, here 0 - (-60) = 60.
    EXPECT_FLOAT_EQ (p.getParameterSpan ("dyn.threshold"), 60.0f);
    // The number shown is not the one in the id: band2 appears as EQ 1.
    EXPECT_EQ (p.getParameterDisplayName ("eq.band2.dynThr"), "EQ 1 Dyn Threshold");

    // Texts snap to the parameter's steps and range.
    EXPECT_EQ (p.getParameterValueText ("dyn.threshold", -12.34f), "-12.3 dB");
    EXPECT_EQ (p.getParameterValueText ("dyn.threshold", 5.0f), "0.0 dB");
    EXPECT_EQ (p.getParameterValueText ("sat.mode", 2.4f), "Drive");
    EXPECT_EQ (p.getParameterValueText ("eq.band3.freq", 2500.4f), "2.50 kHz");

    h.set ("sat.mode", 2.0f);
    // The offset is added in the parameter's own units, then snapped and clamped: 2 + 0.6 = 2.6
    // becomes step 3, and 2 + 100 stops at the top step, 8.
    EXPECT_FLOAT_EQ (p.getValueWithOffset ("sat.mode", 0.6f), 3.0f);
    EXPECT_FLOAT_EQ (p.getValueWithOffset ("sat.mode", 100.0f), 8.0f);
    EXPECT_FLOAT_EQ (p.getValueWithOffset ("sat.drive", 0.37f), 0.37f);
    EXPECT_FLOAT_EQ (p.getValueWithOffset ("sat.drive", 3.0f), 1.0f);
    EXPECT_FLOAT_EQ (p.getValueWithOffset ("dyn.threshold", -100.0f), -60.0f);
}
