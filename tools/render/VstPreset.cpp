#include "VstPreset.h"

#include <cstring>

namespace qiro::render
{
namespace
{

constexpr int HEADER_SIZE = 48; // "VST3", version, class id, list offset
constexpr int CLASS_ID_SIZE = 32;
constexpr int ENTRY_SIZE = 20; // id, offset, size
const char* const PRIVATE_DATA_TAG = "JUCEPrivateData";

// Copied bytewise because the fields may sit at unaligned addresses, then swapped on big-endian
// machines.
juce::int64 readInt64(const char* p)
{
    juce::int64 v;
    std::memcpy(&v, p, sizeof v);
    return (juce::int64) juce::ByteOrder::swapIfBigEndian((juce::uint64) v);
}

juce::int32 readInt32(const char* p)
{
    juce::int32 v;
    std::memcpy(&v, p, sizeof v);
    return (juce::int32) juce::ByteOrder::swapIfBigEndian((juce::uint32) v);
}

// The wrapper appends its own data (bypass, program) to the processor's state: eight zero
// bytes, that data, its size as a 64-bit number and the tag. What is left is the processor's.
size_t withoutWrapperData(const char* data, size_t size)
{
    const size_t tag = std::strlen(PRIVATE_DATA_TAG);
    // The size test comes first so that the subtractions below cannot wrap around.
    if (size < tag + 2 * sizeof(juce::int64) || std::memcmp(data + size - tag, PRIVATE_DATA_TAG, tag) != 0)
        return size;
    const auto privateSize = (juce::uint64) readInt64(data + size - tag - sizeof(juce::int64));
    const auto trailer = tag + 2 * sizeof(juce::int64);
    // Read as unsigned, a negative size becomes huge and ends here, leaving the chunk whole. For a
    // valid one, the trailer is 15 + 16 = 31 bytes: a chunk of 131 bytes with 20 private bytes
    // gives 131 - 31 - 20 = 80 bytes of state.
    if (privateSize > size - trailer)
        return size;
    return size - trailer - (size_t) privateSize;
}

} // namespace

// The framework's component id for a plug-in: two fixed words, then the manufacturer code
// "QiAu" and the plug-in code, "DnsV" for Varn and "DnsF" for the full edition
// (apps/CMakeLists.txt), each as big-endian hex.
const char* const VstPreset::CLASS_ID = "ABCDEF019182FAEB51694175446E7356";
const char* const VstPreset::FULL_CLASS_ID = "ABCDEF019182FAEB51694175446E7346";

bool VstPreset::looksLikePreset(const juce::MemoryBlock& data)
{
    return data.getSize() >= 4 && std::memcmp(data.getData(), "VST3", 4) == 0;
}

bool VstPreset::componentState(const juce::MemoryBlock& data, juce::MemoryBlock& state, juce::String& error)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    const auto size = (juce::int64) data.getSize();
    if (!looksLikePreset(data) || size < HEADER_SIZE)
    {
        error = "is not a VST3 preset";
        return false;
    }
    const juce::String classId(juce::CharPointer_ASCII(bytes + 8), CLASS_ID_SIZE);
    if (!classId.equalsIgnoreCase(CLASS_ID) && !classId.equalsIgnoreCase(FULL_CLASS_ID))
    {
        error = "is a preset of another plug-in (class " + classId + ")";
        return false;
    }
    const auto listAt = readInt64(bytes + 8 + CLASS_ID_SIZE);
    if (listAt < HEADER_SIZE || listAt > size - 8 || std::memcmp(bytes + listAt, "List", 4) != 0)
    {
        error = "is a damaged VST3 preset (no chunk list)";
        return false;
    }
    const auto count = readInt32(bytes + listAt + 4);
    if (count < 0 || (size - listAt - 8) / ENTRY_SIZE < count)
    {
        error = "is a damaged VST3 preset (chunk list cut short)";
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const char* entry = bytes + listAt + 8 + i * ENTRY_SIZE;
        if (std::memcmp(entry, "Comp", 4) != 0)
            continue;
        const auto offset = readInt64(entry + 4), length = readInt64(entry + 12);
        if (offset < HEADER_SIZE || length <= 0 || offset > size || length > size - offset)
        {
            error = "is a damaged VST3 preset (its component state lies outside the file)";
            return false;
        }
        state.replaceAll(bytes + offset, withoutWrapperData(bytes + offset, (size_t) length));
        return true;
    }
    error = "is a VST3 preset without a component state";
    return false;
}

juce::MemoryBlock VstPreset::write(const juce::MemoryBlock& componentState)
{
    juce::MemoryOutputStream out;
    out.write("VST3", 4);
    out.writeInt(1);
    out.write(CLASS_ID, CLASS_ID_SIZE);
    const auto listAt = (juce::int64)(HEADER_SIZE + componentState.getSize());
    out.writeInt64(listAt);
    out.write(componentState.getData(), componentState.getSize());
    out.write("List", 4);
    out.writeInt(1);
    out.write("Comp", 4);
    out.writeInt64(HEADER_SIZE);
    out.writeInt64((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

} // namespace qiro::render
