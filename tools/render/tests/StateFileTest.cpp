#include "StateFile.h"
#include "VstPreset.h"

#include <gtest/gtest.h>

namespace qiro::render
{
namespace
{

// States the plug-in refuses, read from the renderer's state files and from presets of this
// plug-in: the program says so instead of handing JUCE's XML reader text it walks past the end
// of. These are the blocks the state fuzzer found doing that.
TEST(StateFile, RefusesStatesThePluginRefuses)
{
    const juce::TemporaryFile scratch;
    for (const char* seed : { "overlongreference", "overlongreferencedeclared", "overlongstate" })
    {
        SCOPED_TRACE(seed);
        juce::MemoryBlock state;
        ASSERT_TRUE(juce::File(QIRO_STATE_SEEDS).getChildFile(seed).loadFileAsData(state));
        for (const auto& bytes : { state, VstPreset::write(state) })
        {
            ASSERT_TRUE(scratch.getFile().replaceWithData(bytes.getData(), bytes.getSize()));
            juce::MemoryBlock read;
            juce::String error;
            EXPECT_FALSE(StateFile::read(scratch.getFile(), read, error));
            EXPECT_TRUE(error.contains("is not a saved plug-in state")) << error;
        }
    }
}

} // namespace
} // namespace qiro::render
