// What an LV2 host reads from the bundle's description before it loads any code: the plug-in's
// parameters as control ports with their ranges, defaults and units, as lilv resolves them.

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
constexpr const char* PATCH_WRITABLE = "http://lv2plug.in/ns/ext/patch#writable";
constexpr const char* UNITS_UNIT = "http://lv2plug.in/ns/extensions/units#unit";
constexpr const char* LV2_TOGGLED = "http://lv2plug.in/ns/lv2core#toggled";
constexpr const char* LV2_CONTROL_PORT = "http://lv2plug.in/ns/lv2core#ControlPort";
constexpr const char* LV2_INPUT_PORT = "http://lv2plug.in/ns/lv2core#InputPort";
constexpr const char* LV2_DESIGNATION = "http://lv2plug.in/ns/lv2core#designation";

// What one control port must declare. The numbers are in the parameter's own units, not
// normalised.
struct Expected
{
    const char* name;
    float min, max, def;
    const char* unit; // empty: none
    bool toggled;
};

// The world with every bundle on LV2_PATH and the product's plug-in in it.
struct Loaded
{
    // The plug-in is chosen by the environment variable VARN_LV2_URI, which must be set before the
    // test runs. If no loaded bundle describes that URI, plugin is null, which the test checks
    // before anything else.
    Loaded() : world(lilv_world_new())
    {
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, std::getenv("VARN_LV2_URI"));
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    // A copy would free the same world twice.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded() { lilv_world_free(world); }

    // The caller owns the returned node and must free it before the world goes.
    LilvNode* uri(const char* text) { return lilv_new_uri(world, text); }

    // Gives text only when the port has exactly one value for the property. None and several both
    // give an empty string, which is how a port without a unit matches an empty Expected::unit.
    std::string valueOf(const LilvPort* port, const char* property)
    {
        LilvNode* p = uri(property);
        LilvNodes* found = lilv_port_get_value(plugin, port, p);
        lilv_node_free(p);
        std::string result = found != nullptr && lilv_nodes_size(found) == 1
                                 ? lilv_node_as_string(lilv_nodes_get_first(found))
                                 : "";
        // The text has already been copied into result, so the nodes it came from can go.
        lilv_nodes_free(found);
        return result;
    }

    bool has(const LilvPort* port, const char* property)
    {
        LilvNode* p = uri(property);
        const bool result = lilv_port_has_property(plugin, port, p);
        lilv_node_free(p);
        return result;
    }

    LilvWorld* world;
    // Belongs to the world and is never freed on its own.
    const LilvPlugin* plugin = nullptr;
};
} // namespace

TEST(Lv2Description, ParametersAreControlPortsWithTheirRangesDefaultsAndUnits)
{
    Loaded d;
    ASSERT_NE(d.plugin, nullptr);
    // Keyed by port symbol, which need not resemble the displayed name: "threshold" is shown as
    // "Sensitivity".
    const std::map<std::string, Expected> expected {
        { "reduction", { "Reduction", 0, 40, 12, "http://lv2plug.in/ns/extensions/units#db", false } },
        { "threshold", { "Sensitivity", -12, 18, 4, "http://lv2plug.in/ns/extensions/units#db", false } },
        { "bypass", { "Bypass", 0, 1, 0, "", true } },
    };

    LilvNode* control = d.uri(LV2_CONTROL_PORT);
    LilvNode* input = d.uri(LV2_INPUT_PORT);
    std::map<std::string, bool> seen;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(d.plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(d.plugin, i);
        // Audio and event ports fail the first check, and control outputs such as a latency port
        // fail the second.
        if (!lilv_port_is_a(d.plugin, port, control) || !lilv_port_is_a(d.plugin, port, input)
            || !d.valueOf(port, LV2_DESIGNATION).empty())
            continue; // the host's own ports (free-wheeling, enabled) carry a designation
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(d.plugin, port));
        SCOPED_TRACE(symbol);
        const auto want = expected.find(symbol);
        ASSERT_NE(want, expected.end()) << "a control port the product does not have";
        seen[symbol] = true;

        // The name is a new node that the caller frees, whereas the symbol read above belongs to
        // the port and must not be freed.
        LilvNode* name = lilv_port_get_name(d.plugin, port);
        EXPECT_STREQ(lilv_node_as_string(name), want->second.name);
        lilv_node_free(name);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(d.plugin, port, &def, &min, &max);
        ASSERT_TRUE(def && min && max) << "the port has a range and a default";
        // Exact comparison works because every expected figure is a whole number that a float
        // holds exactly.
        EXPECT_EQ(lilv_node_as_float(min), want->second.min);
        EXPECT_EQ(lilv_node_as_float(max), want->second.max);
        EXPECT_EQ(lilv_node_as_float(def), want->second.def);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        EXPECT_EQ(d.valueOf(port, UNITS_UNIT), want->second.unit);
        EXPECT_EQ(d.has(port, LV2_TOGGLED), want->second.toggled);
    }
    // An unknown symbol has already failed in the loop, so equal sizes mean that no expected port
    // is missing.
    EXPECT_EQ(seen.size(), expected.size());

    // One control each: no patch parameters beside the ports.
    LilvNode* writable = d.uri(PATCH_WRITABLE);
    // A null result counts as no parameters.
    LilvNodes* parameters = lilv_plugin_get_value(d.plugin, writable);
    EXPECT_EQ(parameters == nullptr ? 0u : lilv_nodes_size(parameters), 0u);
    lilv_nodes_free(parameters);
    lilv_node_free(writable);
    lilv_node_free(control);
    lilv_node_free(input);
}
