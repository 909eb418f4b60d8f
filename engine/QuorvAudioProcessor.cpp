/*
 * Prepares the DSP modules, reports latency to the host and answers questions about parameters by
 * ID. Construction builds the parameter tree, applies the start-up settings and publishes the
 * macro table before the latency timer starts. Latency reaches the host by two routes:
 * prepareToPlay computes it from the current settings and reports it at once, while a value stored
 * later in pendingLatency waits for timerCallback. Both the macro values and the module order are
 * decoded from atomics at the time of the call.
 */
#include "engine/QuorvAudioProcessor.h"

#include "editor/QuorvAudioProcessorEditor.h"
#include "engine/ParameterLayout.h"
#include "engine/ParameterTraits.h"
#include "engine/StateKeys.h"
#include "engine/SettingsReaders.h"

namespace
{
    constexpr int kTextLength = 16;
    constexpr int kNameLength = 28;

    // Short enough that a host hears of a latency change within a couple of its blocks.
    constexpr int kLatencyPollMs = 30;
}

// Members initialise in the order the header declares them, so parameters exists before pointers
// and bypassParameter look things up in it. Reordering those declarations would break this.
QuorvAudioProcessor::QuorvAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, StateKeys::stateType, createParameterLayout()),
      pointers (parameters),
      bypassParameter (parameters.getParameter ("main.bypass"))
{
    applyStartupSettings();
    createDefaultMacros();
    // The table is built from the "MACROS" tree, so this has to follow createDefaultMacros, as it
    // does after a state restore.
    rebuildMacroSlots();

    // The audio thread only stores the latency it needs: posting a message from it, as an
    // asynchronous update does, takes the message queue's lock and may allocate on Linux.
    startTimer (kLatencyPollMs);
}

QuorvAudioProcessor::~QuorvAudioProcessor()
{
    // A callback must not arrive while the members it uses are being destroyed.
    stopTimer();
}

const juce::String QuorvAudioProcessor::getName() const
{
    return "Quorvel";
}

void QuorvAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Stored first because computeLatencySamples, further down, reads the rate back through
    // latencyForSettings.
    currentSampleRate.store (sampleRate, std::memory_order_relaxed);
    const auto channels = std::max (1, getTotalNumOutputChannels());
    const auto block = std::max (1, maximumExpectedSamplesPerBlock);

    utility.prepare (sampleRate);
    saturation.prepare (sampleRate);
    eq.prepare (sampleRate);
    filter.prepare (sampleRate, maximumExpectedSamplesPerBlock, channels);
    dynamics.prepare (sampleRate);
    delay.prepare (sampleRate, maximumExpectedSamplesPerBlock, channels);
    reverb.prepare (sampleRate, block);

    dryPath.prepare (sampleRate, block, channels);
    inputAnalyser.prepare (sampleRate);
    outputAnalyser.prepare (sampleRate);

    for (auto& tap : moduleTaps)
        tap.prepare();

    for (auto& peak : moduleOutputPeaks)
        peak.store (0.0f, std::memory_order_relaxed);

    // The last argument keeps an allocation that is already large enough, so preparing again with
    // a smaller block need not reallocate.
    crossfadeBuffer.setSize (channels, block, false, true, true);
    crossfadeBuffer.clear();
    // Sized for the look-ahead even when dynamics is off or in another stage, since those settings
    // can change without another prepare.
    soloLatencyDelay.prepare (lookaheadLatencySamples (sampleRate), channels);
    dynamicsHistory.setSize (channels, lookaheadLatencySamples (sampleRate), false, true, true);
    soloDelayFed = false;
    preparedBlockSize = block;

    // A prepare ends any solo fade.
    const auto solo = soloModule.load (std::memory_order_relaxed);
    // With solo at 2 the third module starts at gain 1 and the others at 0; with -1 every module
    // starts at 1.
    for (int m = 0; m < kNumModules; ++m)
        moduleGains[m] = (solo == -1 || solo == m) ? 1.0f : 0.0f;

    const auto latency = computeLatencySamples();
    // Stored as well as reported; otherwise the next timer tick would find an older pending value
    // and report that instead.
    pendingLatency.store (latency, std::memory_order_relaxed);
    setLatencySamples (latency);
}

void QuorvAudioProcessor::timerCallback()
{
    const auto latency = pendingLatency.load (std::memory_order_relaxed);

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

bool QuorvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Input and output must match, so mono to mono and stereo to stereo are accepted but mono to
    // stereo is refused.
    return layouts.getMainInputChannelSet() == output;
}

void QuorvAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The flag is up just for the duration of this call, so a later plain processBlock call is not
    // taken as bypassed by the host.
    hostBypassed = true;
    processBlock (buffer, midi);
    hostBypassed = false;
}

double QuorvAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds.load (std::memory_order_relaxed);
}

juce::AudioProcessorParameter* QuorvAudioProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* QuorvAudioProcessor::createEditor()
{
    return new QuorvAudioProcessorEditor (*this);
}

const MacroSlot* QuorvAudioProcessor::getMacroSlots() const
{
    return macroSlots.latest();
}

float QuorvAudioProcessor::getMacroValue (int index) const
{
    // An index outside the table is moved to its nearest end, so -1 reads the first macro.
    const auto* value = pointers.macroParams[juce::jlimit (0, kNumMacros - 1, index)];
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

ModuleOrder QuorvAudioProcessor::getModuleOrder() const
{
    return decodeRouteWord (moduleRoute.load (std::memory_order_relaxed));
}

int QuorvAudioProcessor::computeLatencySamples()
{
    float values[kNumMacros];

    for (int i = 0; i < kNumMacros; ++i)
        values[i] = getMacroValue (i);

    // Prepare never runs alongside a block, so it may take the audio side's table.
    const ParameterReader read { macroSlots.acquireForAudio(), values, &pointers.defaults };
    // Read through the macro table, so a macro that moves the switch or the stage counts towards
    // the latency too.
    return latencyForSettings (read.flag (pointers.dynamics.on), read.integer (pointers.dynamics.stage));
}

int QuorvAudioProcessor::latencyForSettings (bool dynamicsOn, int stage) const
{
    // Only stage 0 looks ahead; any other stage, or dynamics switched off, gives 0.
    return dynamicsOn && stage == 0 ? lookaheadLatencySamples (currentSampleRate.load (std::memory_order_relaxed)) : 0;
}

std::atomic<float>* QuorvAudioProcessor::getRawParameterPointer (const juce::String& id) const
{
    return parameters.getRawParameterValue (id);
}

float QuorvAudioProcessor::getParameterValue (const juce::String& id) const
{
    const auto* value = getRawParameterPointer (id);
    return value != nullptr ? value->load() : 0.0f;
}

float QuorvAudioProcessor::getParameterSpan (const juce::String& id) const
{
    if (const auto* parameter = parameters.getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        return range.end - range.start;
    }

    return 1.0f;
}

juce::String QuorvAudioProcessor::getParameterValueText (const juce::String& id, float value) const
{
    if (const auto* parameter = parameters.getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        const auto legal = range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
        // Limited a second time because a range with its own snapping function may return a value
        // past its ends, and convertTo0to1 needs one inside them.
        return parameter->getText (range.convertTo0to1 (juce::jlimit (range.start, range.end, legal)), kTextLength);
    }

    return juce::String (value, 2);
}

juce::String QuorvAudioProcessor::getParameterDisplayName (const juce::String& id) const
{
    if (const auto* parameter = parameters.getParameter (id))
        return parameter->getName (kNameLength);

    return id;
}

float QuorvAudioProcessor::getValueWithOffset (const juce::String& id, float offset) const
{
    const auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return 0.0f;

    const auto& range = parameter->getNormalisableRange();
    // The sum is computed without changing the parameter. In a range of 0 to 5, a value of 4 with
    // an offset of 3 gives 5.
    const auto x = juce::jlimit (range.start, range.end, getParameterValue (id) + offset);
    // The leading :: picks the free function taking a parameter, not the member taking an ID.
    // Adding 0.5 before floor rounds halves upwards: 2.5 gives 3 and -2.5 gives -2.
    return ::isDiscreteParameter (*parameter) ? std::floor (x + 0.5f) : x;
}

bool QuorvAudioProcessor::isDiscreteParameter (const juce::String& id) const
{
    const auto* parameter = parameters.getParameter (id);
    return parameter != nullptr && ::isDiscreteParameter (*parameter);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The JUCE plug-in wrapper calls this for each instance and takes ownership of the result.
    return new QuorvAudioProcessor();
}
