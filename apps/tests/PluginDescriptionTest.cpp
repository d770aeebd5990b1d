/*
 * Checks the identity a host reads from the plug-in: first from a scan of the bundle, then from a
 * loaded instance and, on Windows, from the resources inside the binaries. Names, class ids and
 * program lists are expected as editionUnderTest() gives them, so the same cases serve whichever
 * edition is tested. Maker, category and version are literals here, the version in both text and
 * packed binary form, and have to change together with the product's.
 */
#include "BundleLocation.h"
#include "HostEdition.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;

// What a host lists after scanning the bundle, before it creates anything.
TEST(PluginDescription, ScanListsOneEffectWithTheProductIdentity)
{
    const auto& scan = varnhost::scanBundle();
    // Checked before the count so that a failed scan reports its own problem text; both assertions
    // must hold before types[0] is read.
    ASSERT_FALSE(scan.types.isEmpty()) << scan.problem;
    ASSERT_EQ(scan.types.size(), 1) << "the factory should offer exactly one audio module";

    const auto& d = *scan.types[0];
    EXPECT_EQ(d.pluginFormatName, "VST3");
    const auto& edition = varnhost::editionUnderTest();
    EXPECT_EQ(d.name, edition.name);
    EXPECT_EQ(d.descriptiveName, edition.name);
    EXPECT_EQ(d.manufacturerName, "Qiro Audios");
    EXPECT_EQ(d.version, "0.2.0");
    EXPECT_EQ(d.category, "Fx|Restoration");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    EXPECT_EQ(juce::File(d.fileOrIdentifier), juce::File(varnhost::scanPathFor(scan.bundle)));

    // JUCE's hosting keeps a hash of the audio module's class id (over its bytes as signed
    // chars, which Windows lays out as a COM GUID): the class must be this edition's, not the
    // other's.
    const auto hashOf = [](const juce::String& hex) {
#if JUCE_WINDOWS
        // The first three GUID fields are stored little-endian, so an id beginning 01020304 0506
        // 0708 is hashed as 04 03 02 01, 06 05, 08 07; the last eight bytes keep their order.
        const int order[] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
        const int order[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
        // Unsigned, so that overflow wraps instead of being undefined. Where char is signed, a
        // byte of FF counts as -1: the bytes 01 FF give 1, then 1 * 31 - 1 = 30.
        juce::uint32 value = 0;
        for (int i : order)
            value = value * 31 + (juce::uint32)(char) hex.substring(2 * i, 2 * i + 2).getHexValue32();
        return (int) value;
    };
    EXPECT_EQ(d.deprecatedUid, hashOf(edition.componentClassId()));
    EXPECT_NE(d.deprecatedUid, hashOf(edition.other().componentClassId()));
}

TEST(PluginDescription, InstanceIsAnAudioEffectWithoutMidi)
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    ASSERT_NE(plugin, nullptr) << problem;
    auto& p = plugin->processor();

    EXPECT_EQ(p.getName(), varnhost::editionUnderTest().name);
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getPluginDescription().manufacturerName, "Qiro Audios");
    EXPECT_EQ(p.getPluginDescription().category, "Fx|Restoration");
    EXPECT_GE(p.getTailLengthSeconds(), 0.0);
}

// A host (and a validator) lists the factory programs by name: no program may show as a blank
// entry, and an edition without presets has its one program.
TEST(PluginDescription, ProgramListNamesTheOneFactoryProgram)
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    ASSERT_NE(plugin, nullptr) << problem;

    // The whole lists are compared, so an extra, blank, missing or reordered name fails the case.
    juce::StringArray expected;
    for (const char* name : varnhost::editionUnderTest().programs)
        expected.add(name);
    EXPECT_EQ(plugin->programListNames(), expected);
}

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace
{
// Looks up one string in a version block already read into memory, and gives an empty string when
// the key is absent, which then fails the caller's comparison.
juce::String versionString(const std::vector<char>& info, const wchar_t* key)
{
    wchar_t* text = nullptr;
    UINT length = 0;
    // Strings are filed under a language and code page; an entry present only under another pair
    // is not found here.
    const auto path = juce::String("\\StringFileInfo\\040904E4\\") + juce::String(key);
    if (!VerQueryValueW(info.data(), path.toWideCharPointer(), reinterpret_cast<void**>(&text), &length)
        || text == nullptr)
        return {};
    // VerQueryValueW points text into info's own buffer, so the copy lets the result outlive it.
    return juce::String(text);
}

juce::String manifestOf(const juce::File& file, int id)
{
    // Mapped as data, the file runs none of its code, and a program can be opened the same way as
    // a library.
    auto* module = LoadLibraryExW(file.getFullPathName().toWideCharPointer(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr)
        return {};
    juce::String text;
    // Resource data need not end in a zero, hence the explicit size. If the id is not there, text
    // stays empty.
    if (auto* found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(24)))
        if (auto* loaded = LoadResource(module, found))
            text = juce::String::fromUTF8(static_cast<const char*>(LockResource(loaded)),
                                          static_cast<int>(SizeofResource(module, found)));
    // Unmaps the memory the resource pointer referred to; text holds its own copy by now.
    FreeLibrary(module);
    return text;
}
} // namespace

// What Windows shows in a file's properties, and the manifest it runs with: the plug-in module
// and, when VARN_STANDALONE_EXE names it, the stand-alone program (a program's manifest is
// resource 1, a library's resource 2).
TEST(PluginDescription, WindowsVersionResourceAndManifest)
{
    struct Case
    {
        juce::File file;
        int manifestId;
    };
    std::vector<Case> cases { { juce::File(varnhost::scanPathFor(varnhost::scanBundle().bundle)), 2 } };
    if (const char* program = std::getenv("VARN_STANDALONE_EXE"))
        cases.push_back({ juce::File(juce::String::fromUTF8(program)), 1 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFullPathName().toStdString());
        const auto path = c.file.getFullPathName();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.toWideCharPointer(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        // Must stay alive to the end of the loop body, since fixed points into it.
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.toWideCharPointer(), 0, size, info.data()));

        EXPECT_EQ(versionString(info, L"CompanyName"), "Qiro Audios");
        EXPECT_EQ(versionString(info, L"FileDescription"), varnhost::editionUnderTest().name);
        EXPECT_EQ(versionString(info, L"ProductName"), varnhost::editionUnderTest().name);
        EXPECT_EQ(versionString(info, L"FileVersion"), "0.2.0");
        EXPECT_EQ(versionString(info, L"ProductVersion"), "0.2.0");

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr);
        // The high 16 bits hold the major number and the low 16 the minor, so 0.2 is 0x00000002;
        // the LS half holds the remaining two numbers, both 0.
        EXPECT_EQ(fixed->dwFileVersionMS, (0u << 16) | 2u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0u);

        const auto manifest = manifestOf(c.file, c.manifestId);
        EXPECT_TRUE(manifest.contains("level=\"asInvoker\"")) << manifest;
        EXPECT_TRUE(manifest.contains("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"")) << manifest;
    }
}
#endif
