// A VST3 preset file as a host saves it through the framework's hosting, read by the renderer.
#include "HostEdition.h"
#include "LoadPlugin.h"

#include <gtest/gtest.h>

using varnhost::loadOrFail;

namespace
{

// getExtensions calls the visitor back before it returns, so the visitor can live on the stack. An
// instance that is not a VST3 does not reach this override, and the result stays empty.
juce::MemoryBlock presetOf(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } visitor;
    instance.getExtensions(visitor);
    return visitor.preset;
}

// Runs the renderer and returns its exit status, or -1 when it could not be run.
int render(const juce::String& program, const juce::StringArray& args, juce::String& output)
{
    juce::ChildProcess child;
    juce::StringArray line { program };
    line.addArray(args);
    if (!child.start(line, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    output = child.readAllProcessOutput();
    if (!child.waitForProcessToFinish(60000))
    {
        child.kill();
        return -1;
    }
    return (int) child.getExitCode();
}

} // namespace

TEST(Preset, HostWrittenPresetCarriesOurClassAndLoadsIntoTheRenderer)
{
    const juce::String program = VARN_RENDER_PROGRAM;
    ASSERT_TRUE(juce::File(program).existsAsFile()) << program;

    auto plugin = loadOrFail();
    ASSERT_TRUE(plugin);
    plugin->setNormalised("Reduction", 0.5f);            // 20 dB
    plugin->setNormalised("Sensitivity", 22.0f / 30.0f); // 10 dB
    plugin->processEmptyBlock();
    const auto preset = presetOf(plugin->processor());
    ASSERT_GT(preset.getSize(), 48u);
    const auto* bytes = static_cast<const char*>(preset.getData());
    EXPECT_EQ(juce::String(bytes, 4), "VST3");
    // The id the renderer checks a preset against.
    const auto& edition = varnhost::editionUnderTest();
    EXPECT_EQ(juce::String(bytes + 8, 32), edition.componentClassId());
    juce::String said;
    if (edition.renderEdition != nullptr && !(render(program, { "--help" }, said) == 0 && said.contains("--edition")))
        GTEST_SKIP() << "this renderer renders Varn only";

    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_TRUE(dir.createDirectory().wasOk());
    const auto presetFile = dir.getChildFile("host.vstpreset");
    ASSERT_TRUE(presetFile.replaceWithData(preset.getData(), preset.getSize()));

    ASSERT_EQ(render(program, { "--demo", dir.getFullPathName() }, said), 0) << said;
    const auto noisy = dir.getChildFile("demo-bells-noisy.wav").getFullPathName();
    const auto fromPreset = dir.getChildFile("preset.wav"), fromOptions = dir.getChildFile("options.wav");
    // Each render as the edition of the plug-in that wrote the preset (Varn's by default).
    const auto asEdition = [&](juce::StringArray args) {
        if (edition.renderEdition != nullptr)
            args.addArray({ "--edition", edition.renderEdition });
        return args;
    };
    ASSERT_EQ(render(program, asEdition({ noisy, fromPreset.getFullPathName(), "--state", presetFile.getFullPathName() }),
                     said),
              0)
        << said;
    ASSERT_EQ(render(program, asEdition({ noisy, fromOptions.getFullPathName(), "--reduction", "20", "--sensitivity", "10" }),
                     said),
              0)
        << said;
    juce::MemoryBlock a, b;
    ASSERT_TRUE(fromPreset.loadFileAsData(a) && fromOptions.loadFileAsData(b));
    EXPECT_TRUE(a == b) << "the preset's settings did not reach the render";
    if (edition.renderEdition != nullptr)
    {
        // Rendered as the other edition, the preset is refused and nothing is written.
        const auto refused = dir.getChildFile("refused.wav");
        EXPECT_NE(render(program, { noisy, refused.getFullPathName(), "--state", presetFile.getFullPathName() }, said), 0)
            << said;
        EXPECT_FALSE(refused.exists());
    }
    dir.deleteRecursively();
}
