#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's processors start timers and post messages, so every test runs with a message manager.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
