#include "QuitSignals.h"
#include "SettingsFile.h"
#include "StandaloneWindow.h"

#include <memory>

namespace varnapp
{

// The stand-alone program: the framework's stand-alone window around the processor, its
// settings file, and a clean quit on the signals a desktop or a terminal sends.
class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        // Watched from the start: a request that comes while the window is being made is
        // answered once the message loop runs, when the window exists.
        quitSignals = std::make_unique<QuitSignals>([this] { systemRequestedQuit(); });
        auto opened = openSettings(settingsOptions());
        settings = std::move(opened.settings);
        const auto note = opened.keptAs == juce::File()
                              ? juce::String()
                              : "The settings file could not be read: it is kept as \"" + opened.keptAs.getFileName()
                                    + "\", and the settings start afresh.";
        window = std::make_unique<StandaloneWindow>(getApplicationName(), settings.get(), note);
        window->setVisible(true);
    }

    void shutdown() override
    {
        window = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->keepEverything();

        // An open dialog or menu closes first; the request comes back once it has.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }
        quit();
    }

private:
    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<QuitSignals> quitSignals;
};

} // namespace varnapp

// The framework's stand-alone entry point creates the application through this function.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new varnapp::StandaloneApp();
}
