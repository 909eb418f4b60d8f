// The standalone program's application object: the framework's own, but with its settings
// file under the application-data folder instead of the frame's fixed ~/.config.
#include "engine/StandaloneSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    class QuorvStandaloneApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            const auto file = standalonesettings::settingsFile();
            standalonesettings::adoptFormerSettings (file, standalonesettings::formerSettingsFile());

            // The file is named outright, so the options keep their defaults (XML, saved on a
            // timer and on quit). Without an application-data folder the frame runs without one.
            if (file != juce::File())
                settings = std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());

            const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings.get(), false);
            mainWindow->setVisible (true);
        }

        void shutdown() override
        {
            mainWindow = nullptr;

            if (settings != nullptr)
                settings->saveIfNeeded();

            settings = nullptr;
        }

        // As the framework's frame: save the state, close any dialog, then quit.
        void systemRequestedQuit() override
        {
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        std::unique_ptr<juce::PropertiesFile> settings;
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    };
}

START_JUCE_APPLICATION (QuorvStandaloneApp)
