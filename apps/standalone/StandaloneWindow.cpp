#include "StandaloneWindow.h"

#include <unistd.h>

namespace varnapp
{

StandaloneWindow::StandaloneWindow(const juce::String& title, juce::PropertySet* settings, const juce::String& note)
    : juce::StandaloneFilterWindow(title,
                                   juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                       juce::ResizableWindow::backgroundColourId),
                                   settings, false),
      settingsNote(note)
{
    juce::Component::addChildComponent(notice);
    notice.onDismiss = [this] {
        settingsNote.clear();
        updateNotice();
    };
    deviceWatch = std::make_unique<DeviceWatch>(pluginHolder->deviceManager, [this] { updateNotice(); });
    pluginHolder->deviceManager.addChangeListener(this);
    pluginHolder->getMuteInputValue().addListener(this);
    updateNotice();
    offsetFromOtherCopies();
    keepEverything();
    startTimer(STATE_CHECK_MS);
}

StandaloneWindow::~StandaloneWindow()
{
    stopTimer();
    stateChooser = nullptr;
    deviceWatch = nullptr;
    pluginHolder->getMuteInputValue().removeListener(this);
    pluginHolder->deviceManager.removeChangeListener(this);
    pluginHolder->savePluginState();
}

void StandaloneWindow::keepEverything()
{
    pluginHolder->savePluginState();
    pluginHolder->saveAudioDeviceState();
    keepPosition();
}

void StandaloneWindow::keepPosition()
{
    if (auto* settings = pluginHolder->settings.get())
    {
        settings->setValue("windowX", getX());
        settings->setValue("windowY", getY());
    }
}

void StandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    keepPosition();
}

juce::BorderSize<int> StandaloneWindow::getContentComponentBorder()
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    if (notice.isVisible())
        border.setTop(border.getTop() + NoticeStrip::HEIGHT);
    return border;
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    const auto border = getContentComponentBorder();
    notice.setBounds(border.getLeft(), border.getTop() - NoticeStrip::HEIGHT,
                     getWidth() - border.getLeftAndRight(), NoticeStrip::HEIGHT);
}

void StandaloneWindow::updateNotice()
{
    juce::String text;
    if (deviceWatch != nullptr && deviceWatch->lost())
        text = "The audio device (" + deviceWatch->lostType() + ") has gone away. Reconnecting...";
    else
        text = settingsNote;
    notice.show(text, text == settingsNote);
    if (notice.isVisible() == text.isEmpty())
    {
        notice.setVisible(text.isNotEmpty());
        if (auto* content = getContentComponent())
            childBoundsChanged(content);
    }
    resized();
}

juce::Rectangle<int> StandaloneWindow::userArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* display = displays.getDisplayForRect(getScreenBounds()))
        return display->userArea;
    if (const auto* display = displays.getPrimaryDisplay())
        return display->userArea;
    return getScreenBounds();
}

// The face asks for its sizes up to what fits its display; the window's frame and notices come
// on top, and the window grows from its top-left corner. Placed again as a whole here, the
// window stays inside the user area, and a face too big even so is made smaller.
void StandaloneWindow::childBoundsChanged(juce::Component* child)
{
    auto* content = getContentComponent();
    if (child == nullptr || child != content)
    {
        juce::StandaloneFilterWindow::childBoundsChanged(child);
        return;
    }
    const auto border = getContentComponentBorder();
    const auto area = userArea();
    const juce::Rectangle<int> wanted(getX(), getY(), content->getWidth() + border.getLeftAndRight(),
                                      content->getHeight() + border.getTopAndBottom());
    if ((wanted.getWidth() > area.getWidth() || wanted.getHeight() > area.getHeight())
        && shrinkEditorToFit(area.withSizeKeepingCentre(area.getWidth() - (wanted.getWidth() - content->getWidth()),
                                                        area.getHeight() - (wanted.getHeight() - content->getHeight()))))
        return;
    setBounds(wanted.constrainedWithin(area));
}

bool StandaloneWindow::shrinkEditorToFit(juce::Rectangle<int> space)
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    auto* content = getContentComponent();
    if (editor == nullptr || content == nullptr || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return false;
    // Whatever the content adds to the editor (the feedback notice) stays.
    const int extraWidth = content->getWidth() - editor->getWidth();
    const int extraHeight = content->getHeight() - editor->getHeight();
    const double scale = std::min((double) (space.getWidth() - extraWidth) / editor->getWidth(),
                                  (double) (space.getHeight() - extraHeight) / editor->getHeight());
    if (!(scale < 1.0) || scale <= 0.1)
        return false;
    editor->setSize(juce::roundToInt(editor->getWidth() * scale), juce::roundToInt(editor->getHeight() * scale));
    return true;
}

// Copies of the program started one after another would open exactly on top of each other (the
// same settings, the same centre). Each takes the first free one of a few locks (one set per
// user and display) that the system drops when a program ends, and opens that many steps away
// from the first.
void StandaloneWindow::offsetFromOtherCopies()
{
    const auto display = juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).retainCharacters("0123456789.");
    const auto base = juce::String(JucePlugin_Name).removeCharacters(" ") + "-window-" + juce::String((int) ::getuid())
                      + "-" + display + "-";
    for (int copy = 0; copy < 8; ++copy)
    {
        auto lock = std::make_unique<juce::InterProcessLock>(base + juce::String(copy));
        if (!lock->enter(0))
            continue;
        copyLock = std::move(lock);
        if (copy > 0)
            setBounds(getBounds().translated(copy * COPY_OFFSET, copy * COPY_OFFSET).constrainedWithin(userArea()));
        return;
    }
}

// The processor tells no one about every change to its state (the page's text, a learned
// profile), so it is asked; the settings only count a change when the stored text differs.
void StandaloneWindow::timerCallback()
{
    pluginHolder->savePluginState();
}

void StandaloneWindow::changeListenerCallback(juce::ChangeBroadcaster*)
{
    pluginHolder->saveAudioDeviceState();
}

void StandaloneWindow::valueChanged(juce::Value&)
{
    pluginHolder->saveAudioDeviceState();
}

// The framework's menu, with its own state files: named after the program in the documents
// folder the first time (the framework offered the folder's own name), with their extension
// and a filter for it.
void StandaloneWindow::buttonClicked(juce::Button*)
{
    juce::PopupMenu m;
    m.addItem(1, TRANS("Audio/MIDI Settings..."));
    m.addSeparator();
    m.addItem(2, TRANS("Save current state..."));
    m.addItem(3, TRANS("Load a saved state..."));
    m.addSeparator();
    m.addItem(4, TRANS("Reset to default state"));
    m.showMenuAsync(juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent(menuChosen, this));
}

void StandaloneWindow::menuChosen(int result, StandaloneWindow* window)
{
    if (window == nullptr)
        return;
    switch (result)
    {
        case 1: window->pluginHolder->showAudioSettingsDialog(); break;
        case 2: window->saveState(); break;
        case 3: window->loadState(); break;
        case 4: window->resetToDefaultState(); break;
        default: break;
    }
}

juce::File StandaloneWindow::stateFileToOffer(bool saving) const
{
    juce::File last;
    if (auto* settings = pluginHolder->settings.get())
        last = juce::File(settings->getValue("lastStateFile"));
    if (last != juce::File() && (saving ? last.getParentDirectory().isDirectory() : last.existsAsFile()))
        return last;
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.getChildFile(juce::String(JucePlugin_Name) + STATE_SUFFIX);
}

void StandaloneWindow::saveState()
{
    stateChooser = std::make_unique<juce::FileChooser>(TRANS("Save current state"), stateFileToOffer(true),
                                                       juce::String("*") + STATE_SUFFIX);
    const auto mode = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;
    stateChooser->launchAsync(mode, [this](const juce::FileChooser& chooser) {
        auto file = chooser.getResult();
        if (file == juce::File())
            return;
        // A name typed without the extension gets it, unless that would replace a file unasked.
        if (!file.hasFileExtension(STATE_SUFFIX) && !file.exists() && !file.withFileExtension(STATE_SUFFIX).exists())
            file = file.withFileExtension(STATE_SUFFIX);
        if (auto* settings = pluginHolder->settings.get())
            settings->setValue("lastStateFile", file.getFullPathName());
        juce::MemoryBlock data;
        getAudioProcessor()->getStateInformation(data);
        if (!file.replaceWithData(data.getData(), data.getSize()))
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Error whilst saving"),
                                                   TRANS("Couldn't write to the specified file!"));
    });
}

void StandaloneWindow::loadState()
{
    const auto offered = stateFileToOffer(false);
    stateChooser = std::make_unique<juce::FileChooser>(TRANS("Load a saved state"),
                                                       offered.existsAsFile() ? offered : offered.getParentDirectory(),
                                                       juce::String("*") + STATE_SUFFIX);
    const auto mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    stateChooser->launchAsync(mode, [this](const juce::FileChooser& chooser) {
        const auto file = chooser.getResult();
        if (file == juce::File())
            return;
        if (auto* settings = pluginHolder->settings.get())
            settings->setValue("lastStateFile", file.getFullPathName());
        juce::MemoryBlock data;
        if (file.loadFileAsData(data))
            getAudioProcessor()->setStateInformation(data.getData(), (int) data.getSize());
        else
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Error whilst loading"),
                                                   TRANS("Couldn't read from the specified file!"));
    });
}

} // namespace varnapp
