// What an LV2 host reads from the bundle's description before it loads any code: the plug-in's
// parameters with their ranges, defaults and units, as lilv resolves them.

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr const char* PATCH_WRITABLE = "http://lv2plug.in/ns/ext/patch#writable";
constexpr const char* RDFS_LABEL = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* LV2_MINIMUM = "http://lv2plug.in/ns/lv2core#minimum";
constexpr const char* LV2_MAXIMUM = "http://lv2plug.in/ns/lv2core#maximum";
constexpr const char* LV2_DEFAULT = "http://lv2plug.in/ns/lv2core#default";
constexpr const char* UNITS_UNIT = "http://lv2plug.in/ns/extensions/units#unit";

// Owns a lilv world and the node collections queried from it. The nodes that values returns belong
// to those collections, so callers must not free them or keep them longer than the Description.
class Description
{
public:
    Description() : world(lilv_world_new()) { lilv_world_load_all(world); }
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    ~Description()
    {
        // The collections go before the world they were made from.
        for (auto* nodes : kept)
            lilv_nodes_free(nodes);
        lilv_world_free(world);
    }

    // Every value of subject's property (held until the description goes).
    std::vector<const LilvNode*> values(const LilvNode* subject, const char* property)
    {
        LilvNode* p = lilv_new_uri(world, property);
        LilvNodes* found = lilv_world_find_nodes(world, subject, p, nullptr);
        lilv_node_free(p);
        std::vector<const LilvNode*> result;
        if (found == nullptr)
            return result;
        kept.push_back(found);
        LILV_FOREACH (nodes, i, found)
            result.push_back(lilv_nodes_get(found, i));
        return result;
    }

    // Empty when the property is absent, which is what the table expects for the unit of Bypass;
    // several values give an empty string too.
    std::string text(const LilvNode* subject, const char* property)
    {
        const auto all = values(subject, property);
        return all.size() == 1 ? lilv_node_as_string(all[0]) : "";
    }

    // -999 stands for an absent or repeated value. It differs from every number in the table, so
    // such a parameter fails its check.
    float number(const LilvNode* subject, const char* property)
    {
        const auto all = values(subject, property);
        return all.size() == 1 ? lilv_node_as_float(all[0]) : -999.0f;
    }

    LilvWorld* world;

private:
    std::vector<LilvNodes*> kept;
};

struct Expected
{
    float min, max, def;
    const char* unit; // empty: none
};
} // namespace

// Walks the plug-in's writable parameters and matches each by its label against the table. An
// unknown label stops the test, and the count at the end catches a missing one.
TEST(Lv2Description, ParametersWithTheirRangesDefaultsAndUnits)
{
    Description d;
    LilvNode* plugin = lilv_new_uri(d.world, std::getenv("VARN_LV2_URI"));
    // The plug-in's description file is read on demand, as hosts read it when they list it.
    ASSERT_GT(lilv_world_load_resource(d.world, plugin), 0);
    const std::map<std::string, Expected> expected {
        { "Reduction", { 0, 40, 12, "http://lv2plug.in/ns/extensions/units#db" } },
        { "Sensitivity", { -12, 18, 4, "http://lv2plug.in/ns/extensions/units#db" } },
        { "Bypass", { 0, 1, 0, "" } },
    };

    std::map<std::string, bool> seen;
    for (const auto* parameter : d.values(plugin, PATCH_WRITABLE))
    {
        const auto label = d.text(parameter, RDFS_LABEL);
        SCOPED_TRACE(label);
        const auto want = expected.find(label);
        // This has to be fatal, since the checks below dereference want.
        ASSERT_NE(want, expected.end()) << "a parameter the product does not have";
        seen[label] = true;
        // The expected values are small whole numbers, exact in float, so no tolerance is needed.
        EXPECT_EQ(d.number(parameter, LV2_MINIMUM), want->second.min);
        EXPECT_EQ(d.number(parameter, LV2_MAXIMUM), want->second.max);
        EXPECT_EQ(d.number(parameter, LV2_DEFAULT), want->second.def);
        EXPECT_EQ(d.text(parameter, UNITS_UNIT), want->second.unit);
    }
    // Every label in seen was found in expected, so equal sizes mean equal sets; without Bypass
    // this would compare 2 with 3.
    EXPECT_EQ(seen.size(), expected.size());
    lilv_node_free(plugin);
}
