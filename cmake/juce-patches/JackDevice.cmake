# JUCE 7.0.5's JACK device keeps its client to itself, so a program cannot see which ports its
# own ports were connected to, and when the server goes away and comes back, the connections the
# user made are gone with it. Patched at configure time from the installed module, each edit
# checked as for the web view: the device hands out its client, and juce_getJackClientOfDevice
# finds it behind an AudioIODevice (null for any other kind of device, and once the server went).
include(${CMAKE_CURRENT_LIST_DIR}/Patch.cmake)
qiro_patch_read(juce_audio_devices "native/juce_linux_JackAudio.cpp" source)

qiro_patch(source
    [[    bool isPlaying() override                        { return callback != nullptr; }
]]
    [[    bool isPlaying() override                        { return callback != nullptr; }
    jack_client_t* getClient() const noexcept        { return client; }
]])

qiro_patch(source
    [[    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODeviceType)
};
]]
    [[    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODeviceType)
};

void* juce_getJackClientOfDevice (AudioIODevice* device)
{
    if (auto* jack = dynamic_cast<JackAudioIODevice*> (device))
        return jack->getClient();
    return nullptr;
}
]])

qiro_patch_write(juce_audio_devices "native/juce_linux_JackAudio.cpp" "${source}")
