#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnlv2
{

// One instance of an LV2 plug-in with stereo audio, an event port each way and a latency port,
// hosted through lilv with nothing but the features the plug-in requires. Driven from one
// thread: run blocks, read the latency port, save and restore its state.
class Lv2Plugin
{
public:
    // Looks the URI up on LV2_PATH and instantiates it; null with the reason in problem.
    static std::unique_ptr<Lv2Plugin> load(const std::string& uri, double rate, uint32_t maxBlock,
                                           std::string& problem);
    ~Lv2Plugin();

    // Processes `frames` (at most the maximum block) from two input channels into two outputs.
    void run(const float* const in[2], float* const out[2], uint32_t frames);
    int latency() const { return static_cast<int>(latencyPort); }

    // The value the host holds for a control input port, by its symbol; the port is connected
    // from then on. False when there is no such port.
    bool setControl(const std::string& symbol, float value);

    // The value the host holds for a control input port; NaN when it never set one.
    float control(const std::string& symbol) const;

    // The labels of the plug-in's presets, as its description lists them.
    std::vector<std::string> presetLabels();
    // Loads the preset with that label as a host does: lilv hands its port values to the host's
    // controls (a value that is not a float is refused) and any state it carries to the
    // plug-in. False when there is no such preset or a value was refused.
    bool applyPreset(const std::string& label);

    // The state as the plug-in stores it: property URI to its value's bytes (all plain strings).
    using State = std::map<std::string, std::string>;
    bool save(State& state);
    bool restore(const State& state);

    // Instantiates the plug-in's own UI inside the window `parent`, as an embedding host does,
    // lets it run `idleCalls` idle calls, waits `waitMs` more without any and closes it; false
    // when it could not be created.
    bool openAndCloseUi(uintptr_t parent, int idleCalls, int waitMs = 0);

    uint32_t map(const char* uri);
    std::string unmap(uint32_t id) const;

private:
    struct Impl;
    explicit Lv2Plugin(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;
    float latencyPort = -1.0f;
};

} // namespace varnlv2
