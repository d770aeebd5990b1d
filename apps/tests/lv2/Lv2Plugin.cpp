/*
 * Hosts one LV2 plug-in inside the test process, using lilv for discovery, instantiation and
 * presets. Loading finds the plug-in by URI, instantiates it, connects its fixed ports and
 * activates it; each run then connects the caller's audio buffers and processes one block.
 * Parameter ports are connected by setControl, which presets also go through. Features, ports,
 * saved state and the user interface all share one table of URI ids, so an id means the same thing
 * in each of these exchanges.
 */
#include "Lv2Plugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <dlfcn.h>
#include <thread>
#include <initializer_list>
#include <limits>
#include <map>

namespace varnlv2
{

// Holds everything the plug-in instance keeps pointers to: features, options, event buffers and
// control values. The map and unmap features also carry this object's own address, so it must stay
// at one place in memory for as long as the instance lives.
struct Lv2Plugin::Impl
{
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    const LilvPlugin* plugin = nullptr;
    const LV2_State_Interface* stateInterface = nullptr;

    std::vector<std::string> uris; // id n is uris[n - 1]
    LV2_URID_Map mapFeature { this, &Impl::mapUri };
    LV2_URID_Unmap unmapFeature { this, &Impl::unmapUri };
    // The plug-in reads this through a pointer in the options, declared there as a 32-bit int, so
    // its type and the declared size must agree.
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapF { LV2_URID__map, &mapFeature };
    LV2_Feature unmapF { LV2_URID__unmap, &unmapFeature };
    LV2_Feature optionsF { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedF { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Ends with a null entry, as LV2 requires. Kept as a member because state and preset calls
    // pass the same list again after instantiation.
    const LV2_Feature* features[5] {};

    // Event buffers: the input stays an empty sequence, the output is offered whole each block.
    std::vector<uint64_t> eventsIn = std::vector<uint64_t>(2048);
    // 64-bit elements give the 8-byte alignment that atoms need; 2048 of them make 16384 bytes.
    std::vector<uint64_t> eventsOut = std::vector<uint64_t>(2048);
    uint32_t audioIn[2] {}, audioOut[2] {};
    float freeWheeling = 0.0f;
    float enabled = 1.0f;
    std::map<std::string, float> controls; // by symbol; a map's values stay where they are

    // The instance goes before the world, because the world owns the plug-in description it was
    // made from. Either pointer may still be null when loading stopped early.
    ~Impl()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world != nullptr)
            lilv_world_free(world);
    }

    // Returns the existing id of a URI or appends it: the first URI gets 1, the second 2. Id 0 is
    // never handed out, since LV2 reserves it for "no id". Entries are never removed, so an id
    // keeps its meaning for the life of the instance.
    uint32_t idFor(const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<uint32_t>(i + 1);
        uris.emplace_back(uri);
        return static_cast<uint32_t>(uris.size());
    }

    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<Impl*>(handle)->idFor(uri);
    }

    // Id 0 and ids not yet handed out give null.
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        auto& all = static_cast<Impl*>(handle)->uris;
        return id >= 1 && id <= all.size() ? all[id - 1].c_str() : nullptr;
    }

    void makeFeatures()
    {
        const auto intType = idFor(LV2_ATOM__Int);
        // The all-zero entry ends the list. The first entry refers to maxBlock by address, so load
        // fills that in before the plug-in is instantiated.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, idFor(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // Taken only after the assignment above, which may allocate new storage for the vector.
        optionsF.data = options.data();
        features[0] = &mapF;
        features[1] = &unmapF;
        features[2] = &optionsF;
        features[3] = &boundedF;
        features[4] = nullptr;
    }

    // Must run before each block, because the plug-in overwrites the output header with what it
    // produced. A stale header would misstate the room available in the next block.
    void resetEvents()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*>(eventsIn.data());
        // A size covering only the sequence body means that there are no events.
        in->atom.size = sizeof(LV2_Atom_Sequence_Body);
        in->atom.type = idFor(LV2_ATOM__Sequence);
        in->body.unit = 0;
        in->body.pad = 0;
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut.data());
        // The output offers its capacity without the atom header: 16384 - 8 = 16376 bytes. The
        // Chunk type marks it as a buffer still to be filled.
        out->atom.size = static_cast<uint32_t>(eventsOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
        out->atom.type = idFor(LV2_ATOM__Chunk);
    }
};

// Each failure fills in problem and returns null, and whatever was created by then is released by
// Impl's destructor.
std::unique_ptr<Lv2Plugin> Lv2Plugin::load(const std::string& uri, double rate, uint32_t maxBlock,
                                           std::string& problem)
{
    auto impl = std::make_unique<Impl>();
    impl->world = lilv_world_new();
    lilv_world_load_all(impl->world);

    LilvNode* uriNode = lilv_new_uri(impl->world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(impl->world), uriNode);
    lilv_node_free(uriNode);
    if (plugin == nullptr)
    {
        problem = "no plug-in " + uri + " on LV2_PATH";
        return nullptr;
    }

    impl->plugin = plugin;
    impl->maxBlock = static_cast<int32_t>(maxBlock);
    impl->makeFeatures();
    impl->instance = lilv_plugin_instantiate(plugin, rate, impl->features);
    if (impl->instance == nullptr)
    {
        problem = "the plug-in did not instantiate";
        return nullptr;
    }
    // Null when the plug-in offers no state interface; save and restore then return false.
    impl->stateInterface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(impl->instance, LV2_STATE__interface));

    // The object has to exist before the ports are connected, because the plug-in is given the
    // address of its latencyPort member.
    std::unique_ptr<Lv2Plugin> result(new Lv2Plugin(std::move(impl)));
    auto& self = *result->impl;

    // Ports by symbol, so that the test does not depend on their order.
    const auto indexOf = [&](const char* symbol, uint32_t& index) {
        LilvNode* name = lilv_new_string(self.world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
        lilv_node_free(name);
        if (port != nullptr)
            index = lilv_port_get_index(plugin, port);
        return port != nullptr;
    };
    const auto connect = [&](const char* symbol, void* data) {
        // An unknown symbol leaves the instance untouched and is reported to the caller, who
        // decides whether the port is required.
        uint32_t index = 0;
        const bool found = indexOf(symbol, index);
        if (found)
            lilv_instance_connect_port(self.instance, index, data);
        return found;
    };
    // For the audio ports only the indices are looked up here, as their buffers change from one
    // run to the next. The lookup stands to the left of && so that it still happens after an
    // earlier port was missing.
    bool complete = true;
    // clang-format off
    for (const auto& [symbol, index] : { std::pair { "audio_in_1", &self.audioIn[0] }, { "audio_in_2", &self.audioIn[1] },
                                         { "audio_out_1", &self.audioOut[0] }, { "audio_out_2", &self.audioOut[1] } })
        complete = indexOf(symbol, *index) && complete;
    // clang-format on
    complete = connect("in", self.eventsIn.data()) && connect("out", self.eventsOut.data())
               && connect("latency", &result->latencyPort) && complete;
    if (!complete)
    {
        problem = "the plug-in lacks its stereo audio, event or latency ports";
        return nullptr;
    }
    // These two ports are optional, so the result is ignored. Where present, they tell the plug-in
    // that it runs in real time (0) and is enabled (1).
    connect("freeWheeling", &self.freeWheeling);
    connect("enabled", &self.enabled);
    lilv_instance_activate(self.instance);
    return result;
}

// The first call for a symbol creates its slot and connects the port to it; later calls change the
// value in that same slot. The plug-in sees the new value at its next run. An unknown symbol
// returns false and creates no slot.
bool Lv2Plugin::setControl(const std::string& symbol, float value)
{
    LilvNode* name = lilv_new_string(impl->world, symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(impl->plugin, name);
    lilv_node_free(name);
    if (port == nullptr)
        return false;
    auto& slot = impl->controls[symbol];
    slot = value;
    lilv_instance_connect_port(impl->instance, lilv_port_get_index(impl->plugin, port), &slot);
    return true;
}

// Gives back what setControl last stored, including values set by a preset. A port that was never
// set gives NaN rather than its declared default.
float Lv2Plugin::control(const std::string& symbol) const
{
    const auto it = impl->controls.find(symbol);
    return it != impl->controls.end() ? it->second : std::numeric_limits<float>::quiet_NaN();
}

namespace
{
// Each preset of the plug-in with its label, its description loaded into the world.
std::vector<std::pair<std::string, const LilvNode*>> presetsOf(LilvWorld* world, const LilvPlugin* plugin,
                                                               LilvNodes*& keep)
{
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    // The returned pairs point into this collection, so the caller must free it, and only after it
    // has finished with them.
    keep = lilv_plugin_get_related(plugin, presetClass);
    std::vector<std::pair<std::string, const LilvNode*>> found;
    LILV_FOREACH (nodes, i, keep)
    {
        const LilvNode* preset = lilv_nodes_get(keep, i);
        // The label may stand in a separate file that the bundle's manifest only refers to, so the
        // preset is loaded before the label is looked up.
        lilv_world_load_resource(world, preset);
        LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
        // A preset without a label is kept, with an empty name.
        found.emplace_back(labels != nullptr && lilv_nodes_size(labels) > 0 ? lilv_node_as_string(lilv_nodes_get_first(labels)) : "",
                           preset);
        lilv_nodes_free(labels);
    }
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return found;
}

// Travels through lilv's untyped user pointer to setPortValue. Once refused is set, it stays set
// for the whole preset.
struct PresetTarget
{
    Lv2Plugin* plugin;
    uint32_t floatType;
    bool refused = false;
};

void setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
    auto* target = static_cast<PresetTarget*>(user);
    // Type and size are checked first, so the value is read as a float only when it is one. An
    // unknown port symbol counts as refused too.
    if (type != target->floatType || size != sizeof(float) || !target->plugin->setControl(symbol, *static_cast<const float*>(value)))
        target->refused = true;
}
} // namespace

std::vector<std::string> Lv2Plugin::presetLabels()
{
    LilvNodes* nodes = nullptr;
    std::vector<std::string> labels;
    for (const auto& [label, node] : presetsOf(impl->world, impl->plugin, nodes))
        labels.push_back(label);
    lilv_nodes_free(nodes);
    return labels;
}

// Applies the first preset with this label. The result is false when no label matches, the preset
// cannot be read or any port value is refused; values accepted before or after a refusal stay in
// effect.
bool Lv2Plugin::applyPreset(const std::string& label)
{
    LilvNodes* nodes = nullptr;
    bool applied = false;
    for (const auto& [name, node] : presetsOf(impl->world, impl->plugin, nodes))
    {
        if (name != label)
            continue;
        LilvState* state = lilv_state_new_from_world(impl->world, &impl->mapFeature, node);
        if (state == nullptr)
            break;
        // The float id comes from the same table that the state is read with, so the callback can
        // compare the ids directly.
        PresetTarget target { this, map(LV2_ATOM__Float) };
        lilv_state_restore(state, impl->instance, setPortValue, &target, 0, impl->features);
        lilv_state_free(state);
        applied = !target.refused;
        break;
    }
    lilv_nodes_free(nodes);
    return applied;
}

Lv2Plugin::Lv2Plugin(std::unique_ptr<Impl> made) : impl(std::move(made)) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
Lv2Plugin::~Lv2Plugin() = default;

// Both channels are reconnected each time, so the caller may pass different buffers per block.
// frames must not exceed the maxBlock given to load, which the plug-in was told is its limit.
void Lv2Plugin::run(const float* const in[2], float* const out[2], uint32_t frames)
{
    for (int c = 0; c < 2; ++c)
    {
        // Connecting takes an untyped mutable pointer even for inputs, hence the cast.
        lilv_instance_connect_port(impl->instance, impl->audioIn[c], const_cast<float*>(in[c]));
        lilv_instance_connect_port(impl->instance, impl->audioOut[c], out[c]);
    }
    impl->resetEvents();
    lilv_instance_run(impl->instance, frames);
}

// Returns true if the interface could be instantiated. With several interfaces listed, the last
// one is used; with none, the result is false.
bool Lv2Plugin::openAndCloseUi(uintptr_t parent, int idleCalls, int waitMs)
{
    LilvUIs* uis = lilv_plugin_get_uis(impl->plugin);
    const LilvUI* ui = nullptr;
    LILV_FOREACH (uis, i, uis)
        ui = lilv_uis_get(uis, i);
    if (ui == nullptr)
    {
        lilv_uis_free(uis);
        return false;
    }
    // Both paths are separate allocations to be released with lilv_free. They and the URI are
    // copied out before the collection they come from is freed.
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    const std::string uiUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
    lilv_uis_free(uis);

    void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    lilv_free(binary);
    using Entry = const LV2UI_Descriptor* (*) (uint32_t);
    auto entry = library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "lv2ui_descriptor")) : nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    // Descriptors are asked for by index until the URI matches or the list ends with null, so
    // descriptor is null afterwards unless a match was found.
    for (uint32_t i = 0; entry != nullptr && (descriptor = entry(i)) != nullptr; ++i)
        if (uiUri == descriptor->URI)
            break;

    bool opened = false;
    if (descriptor != nullptr)
    {
        // Hands the interface a direct pointer to the running instance, which works only because
        // both live in this process.
        LV2_Feature access { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(impl->instance) };
        LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*>(parent) };
        const LV2_Feature* features[] = { &impl->mapF, &impl->unmapF, &access, &parentFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        // Port changes sent by the interface are discarded, so opening it cannot alter the stored
        // controls.
        const auto write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
        LV2UI_Handle handle = descriptor->instantiate(descriptor, lilv_node_as_uri(lilv_plugin_get_uri(impl->plugin)),
                                                      bundle, write, this, &widget, features);
        opened = handle != nullptr;
        if (opened)
        {
            // The idle interface is optional; without it only the wait below takes place.
            const auto* idle = descriptor->extension_data != nullptr
                                   ? static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface))
                                   : nullptr;
            for (int i = 0; idle != nullptr && i < idleCalls; ++i)
                idle->idle(handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            // The interface must be gone before the bundle path it was given is freed.
            descriptor->cleanup(handle);
        }
    }
    lilv_free(bundle);
    // The library stays loaded: the plug-in instance lives in it too.
    return opened;
}

// Adds the URI to the table if it is new, so this never fails to give an id.
uint32_t Lv2Plugin::map(const char* uri)
{
    return impl->idFor(uri);
}

std::string Lv2Plugin::unmap(uint32_t id) const
{
    const char* uri = Impl::unmapUri(impl.get(), id);
    return uri != nullptr ? uri : "";
}

namespace
{
// The context that both state callbacks receive through LV2's untyped handle.
struct StateAccess
{
    Lv2Plugin* plugin;
    Lv2Plugin::State* state;
    uint32_t stringType;
};

// Stores values under their key's URI rather than its number, because another instance may number
// its URIs differently. Only strings are accepted. Exactly size bytes are kept, including any
// terminating null, so that restoring hands back the same length.
LV2_State_Status storeValue(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                            uint32_t type, uint32_t)
{
    auto& access = *static_cast<StateAccess*>(handle);
    if (type != access.stringType)
        return LV2_STATE_ERR_BAD_TYPE;
    (*access.state)[access.plugin->unmap(key)] = std::string(static_cast<const char*>(value), size);
    return LV2_STATE_SUCCESS;
}

const void* retrieveValue(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& access = *static_cast<StateAccess*>(handle);
    const auto found = access.state->find(access.plugin->unmap(key));
    // A null result tells the plug-in that the key is not in the state.
    if (found == access.state->end())
        return nullptr;
    *size = found->second.size();
    *type = access.stringType;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    // Points into the map held by restore, so it stays valid until that call ends.
    return found->second.data();
}
} // namespace

bool Lv2Plugin::save(State& state)
{
    if (impl->stateInterface == nullptr)
        return false;
    // Drops old entries, so that keys the plug-in no longer writes do not survive into the new
    // state.
    state.clear();
    StateAccess access { this, &state, map(LV2_ATOM__String) };
    return impl->stateInterface->save(lilv_instance_get_handle(impl->instance), storeValue, &access,
                                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, impl->features)
           == LV2_STATE_SUCCESS;
}

bool Lv2Plugin::restore(const State& state)
{
    if (impl->stateInterface == nullptr)
        return false;
    // StateAccess needs a mutable State, so the callbacks work on a copy that lives until the
    // plug-in has finished restoring.
    auto copy = state;
    StateAccess access { this, &copy, map(LV2_ATOM__String) };
    return impl->stateInterface->restore(lilv_instance_get_handle(impl->instance), retrieveValue, &access,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, impl->features)
           == LV2_STATE_SUCCESS;
}

} // namespace varnlv2
