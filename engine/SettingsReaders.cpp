/*
 * Turns the raw parameters into one plain settings struct per DSP module. Each function reads
 * through the ParameterReader it is given, so macro contributions and the fallback for values that
 * are not finite are applied before any scaling here. Most values keep the parameter's own unit,
 * and some percentages become factors. The functions hold no state, and the reverb one also needs
 * the tempo to work out a synced pre-delay.
 */
#include "engine/SettingsReaders.h"

UtilitySettings readUtilitySettings (const ParameterReader& read, const ParameterPointers::Utility& p)
{
    UtilitySettings s;
    s.gainDb = read.value (p.gain);
    s.balance = read.value (p.balance);
    // Scaled from percent to a factor, so 150 becomes 1.5. The macro contribution is already
    // included and is therefore in percent as well.
    s.width = read.value (p.width) / 100.0f;
    s.bassFreq = read.value (p.bassFreq);
    s.channelMode = read.integer (p.channel);
    s.bassMono = read.flag (p.bassMono);
    s.invertLeft = read.flag (p.invertL);
    s.invertRight = read.flag (p.invertR);
    s.dcBlock = read.flag (p.dcBlock);
    s.mute = read.flag (p.mute);
    return s;
}

SaturationSettings readSaturationSettings (const ParameterReader& read, const ParameterPointers::Saturation& p)
{
    SaturationSettings s;
    s.mode = read.integer (p.mode);
    s.drive = read.value (p.drive);
    s.colour = read.value (p.color);
    s.mix = read.value (p.mix);
    return s;
}

EqSettings readEqSettings (const ParameterReader& read, const ParameterPointers::Eq& p)
{
    // Values a band has no parameter for.
    const auto orDefault = [&read] (const std::atomic<float>* parameter, float fallback)
    {
        // A null pointer marks a control this band lacks. The fallback is returned without asking
        // the reader, so no macro can move it.
        return parameter != nullptr ? read.value (parameter) : fallback;
    };

    EqSettings s;

    for (int b = 0; b < kNumEqBands; ++b)
    {
        auto& band = s.bands[(size_t) b];
        // Has no fallback, unlike the fields below, so each band needs a frequency parameter.
        band.frequency = read.value (p.freq[b]);
        band.gain = orDefault (p.gain[b], 0.0f);
        band.q = orDefault (p.q[b], 1.0f);
        // The cast truncates toward zero as the reader's integer does: 2.9 gives 2, and a band
        // without a slope parameter gets 3.
        band.slope = (int) orDefault (p.slope[b], 3.0f);
        band.channel = (int) orDefault (p.chan[b], 0.0f);
        band.dynThreshold = orDefault (p.dynThr[b], 0.0f);
        band.dynRange = orDefault (p.dynRange[b], 0.0f);
    }

    return s;
}

FilterSettings readFilterSettings (const ParameterReader& read, const ParameterPointers::Filter& p)
{
    FilterSettings s;
    s.mode = read.integer (p.mode);
    s.knob = read.value (p.knob);
    s.reso = read.value (p.reso);
    s.drive = read.value (p.drive);
    return s;
}

DynamicsSettings readDynamicsSettings (const ParameterReader& read, const ParameterPointers::Dynamics& p)
{
    DynamicsSettings s;
    s.mode = read.integer (p.mode);
    s.stage = read.integer (p.stage);
    s.thresholdDb = read.value (p.threshold);
    s.ratio = read.value (p.ratio);
    s.glueRatio = read.integer (p.glueRatio);
    s.attackMs = read.value (p.attack);
    s.releaseMs = read.value (p.release);
    s.kneeDb = read.value (p.knee);
    s.depth = read.value (p.depth);
    s.makeupDb = read.value (p.makeup);
    s.mix = read.value (p.mix);
    s.stageInputDb = read.value (p.stageInput);
    s.ceilingDb = read.value (p.ceiling);
    s.clipSoft = read.value (p.clipSoft);
    s.limReleaseMs = read.value (p.limRelease);
    s.mbLowHz = read.value (p.mbLowHz);
    s.mbHighHz = read.value (p.mbHighHz);

    for (int band = 0; band < 3; ++band)
    {
        // Both amounts go from percent to a factor, so 50 becomes 0.5.
        s.mbUp[band] = read.value (p.mbUp[band]) * 0.01f;
        s.mbDown[band] = read.value (p.mbDown[band]) * 0.01f;
    }

    s.autoGain = read.flag (p.autoGain);
    s.autoRelease = read.flag (p.autoRelease);
    return s;
}

DelaySettings readDelaySettings (const ParameterReader& read, const ParameterPointers::Delay& p)
{
    DelaySettings s;
    s.timeMs = read.value (p.time);
    s.feedback = read.value (p.feedback);
    s.mix = read.value (p.mix);
    s.highCutHz = read.value (p.highCut);
    s.lowCutHz = read.value (p.lowCut);
    s.duck = read.value (p.duck);
    // A factor here, whereas the reverb's width is passed on as read; the two fields are not
    // interchangeable.
    s.width = read.value (p.width) / 100.0f;
    s.offsetMs = read.value (p.offset);
    s.diffusion = read.value (p.diffusion);
    s.division = read.integer (p.division);
    s.sync = read.flag (p.sync);
    s.pingPong = read.flag (p.pingPong);
    return s;
}

ReverbSettings readReverbSettings (const ParameterReader& read, const ParameterPointers::Reverb& p, double bpm)
{
    ReverbSettings s;
    s.size = read.value (p.size);
    s.decay = read.value (p.decay);
    s.preDelayMs = read.value (p.preDelay);
    s.damping = read.value (p.damping);
    s.lowCutHz = read.value (p.lowCut);
    s.highCutHz = read.value (p.highCut);
    s.width = read.value (p.width);
    s.mix = read.value (p.mix);
    s.type = read.integer (p.type);
    s.freeze = read.flag (p.freeze);
    // Modulation and density are divided by 100, while size, mix, shimmer and the other amounts
    // keep the parameter's scale.
    s.modulation = read.value (p.mod) / 100.0f;
    s.density = read.value (p.density) / 100.0f;
    s.shimmer = read.value (p.shimmer);
    s.color = read.value (p.color);
    s.diffuse = read.value (p.diffuse);

    // Without a tempo the pre-delay read above stays in place, which also keeps the division below
    // away from zero.
    if (read.flag (p.pdSync) && bpm > 0.0)
    {
        // Limited because a macro can push the choice past the ends of the table.
        const auto index = juce::jlimit (0, kNumBeatDivisions - 1, read.integer (p.pdDiv));
        // A beat lasts 60000 / bpm milliseconds. At 120 bpm that is 500, so an entry of 0.5 beats
        // gives 250 ms.
        s.preDelayMs = (float) ((double) beatDivisions[index] * 60000.0 / bpm);
    }

    return s;
}
