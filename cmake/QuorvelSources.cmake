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
    engine/MacroAssignments.cpp
    engine/XmlText.cpp
    engine/StateMigration.cpp
    engine/ProcessorState.cpp
    engine/FactoryPresets.cpp
    engine/FactoryPresetTable.cpp
    engine/PresetStore.cpp
    engine/AbSlots.cpp
    engine/StartupSettings.cpp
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
    dsp/SaturationCurves.cpp
    dsp/SaturationVoicing.cpp
    dsp/EqModule.cpp
    dsp/EqBandDesign.cpp
    dsp/FilterModule.cpp
    dsp/FilterCharacters.cpp
    dsp/FilterDisplaySnapshot.cpp
    dsp/DynamicsModule.cpp
    dsp/LookaheadLimiter.cpp
    dsp/MultibandCompressor.cpp
    dsp/DelayModule.cpp
    dsp/ReverbModule.cpp
    dsp/ReverbTank.cpp
    dsp/ReverbTankBlock.cpp
    dsp/ShimmerStage.cpp

    look/Palette.cpp
    look/Typefaces.cpp
    look/TextStyles.cpp
    look/ValueAndUnit.cpp
    look/GlassPrimitives.cpp
    look/GlassChips.cpp
    look/GlassText.cpp
    look/GlassGlow.cpp
    look/GlassPanels.cpp
    look/GlassSegments.cpp
    look/GlassSliderMeter.cpp
    look/KnobFacePainter.cpp
    look/QuorvLookAndFeel.cpp

    look/MacroPolling.cpp
    look/FineDragSlider.cpp
    look/Knob.cpp
    look/LitButton.cpp
    look/LitSwitch.cpp
    look/SegmentControl.cpp
    look/PillSelector.cpp
    look/SweepModePills.cpp
    look/EdgeMeter.cpp

    editor/RouteChipGeometry.cpp
    editor/RouteChipPainter.cpp
    editor/RouteBar.cpp
    editor/panels/ParameterReading.cpp
    editor/panels/PanelLayout.cpp
    editor/panels/ModuleTile.cpp
    editor/panels/SpectrumAnalyser.cpp
    editor/panels/EqPanel.cpp
    editor/panels/EqPanelDisplay.cpp
    editor/panels/FilterPanel.cpp
)

list (TRANSFORM QUORVEL_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
