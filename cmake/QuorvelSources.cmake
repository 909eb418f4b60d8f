# The shared code of both deliverables, by folder.
set (QUORVEL_SOURCES
    platform/Platform.cpp

    engine/ModuleIndex.cpp
    engine/ParameterIds.cpp
    engine/ValueFormatters.cpp
    engine/ParameterLayout.cpp
    engine/ParameterPointers.cpp
    engine/SettingsReaders.cpp
    engine/MacroSlot.cpp
    engine/ModuleTap.cpp
    engine/TailEstimate.cpp
    engine/QuorvAudioProcessor.cpp
    engine/AudioCallback.cpp

    dsp/RingBuffer.cpp
    dsp/Diffuser.cpp
    dsp/LevelAnalyser.cpp
    dsp/DryPath.cpp
    dsp/SampleDelay.cpp
    dsp/UtilityModule.cpp
    dsp/SaturationModule.cpp
    dsp/EqModule.cpp
    dsp/FilterModule.cpp
    dsp/DynamicsModule.cpp
    dsp/DelayModule.cpp
    dsp/ReverbModule.cpp
    dsp/ReverbTank.cpp
    dsp/ReverbTankBlock.cpp
    dsp/ShimmerStage.cpp
)

list (TRANSFORM QUORVEL_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
