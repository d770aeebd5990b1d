/*
 * Turns a message into an Update, and builds the messages that go back. readMessage starts from
 * ignore and sets take only after the last level has passed, so a bad entry cannot leave half a
 * profile behind. The builders start from one typed object and append their own fields, whose
 * order is the order of the setProperty calls.
 */
#include "ProfileMessage.h"

#include "LearnStats.h"

namespace denoise::profile
{

namespace
{

const juce::Identifier keyType { "type" };
const juce::Identifier keyClear { "clear" };
const juce::Identifier keyDb { "db" };
const juce::Identifier keyFs { "fs" };
const juce::Identifier keyEmpty { "empty" };
const juce::Identifier keyShort { "short" };
const juce::Identifier keySeconds { "seconds" };
const juce::Identifier keyNeed { "need" };
const juce::Identifier keyQuiet { "quiet" };
const juce::Identifier keyNone { "none" };

// Text and booleans are refused, so an fs of "48000" in quotes does not count.
bool isNumber(const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

juce::DynamicObject::Ptr profileObject()
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty(keyType, "profile");
    return o;
}

juce::var levelArray(const float* db)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated(PROFN);
    for (int i = 0; i < PROFN; ++i)
        list.add(static_cast<double>(db[i]));
    return list;
}

juce::DynamicObject::Ptr profileWithLevels(const float* db, double fs)
{
    auto o = profileObject();
    o->setProperty(keyFs, fs);
    o->setProperty(keyDb, levelArray(db));
    return o;
}

} // namespace

Update readMessage(const juce::var& msg)
{
    Update result;
    auto* obj = msg.getDynamicObject();
    if (obj == nullptr || !obj->hasProperty(keyType))
        return result;
    const auto& type = obj->getProperty(keyType);
    if (!type.isString() || type.toString() != "profile")
        return result;

    const auto& clear = obj->getProperty(keyClear);
    // Only a real boolean true clears, and it wins over any levels sent along; a clear of 1 falls
    // through to the checks below.
    if (clear.isBool() && static_cast<bool>(clear))
    {
        result.kind = Update::Kind::clear;
        return result;
    }

    const auto& fsVar = obj->getProperty(keyFs);
    // A missing key reads as a void value, for which getArray gives null, so it ends as ignore.
    const auto* list = obj->getProperty(keyDb).getArray();
    if (!isNumber(fsVar) || list == nullptr || list->size() != PROFN)
        return result;
    const double fs = static_cast<double>(fsVar);
    if (!fsAccepted(fs))
        return result;

    std::vector<float> db(PROFN);
    for (int i = 0; i < PROFN; ++i)
    {
        const double v = static_cast<double>(list->getReference(i));
        if (!valueAccepted(v))
            return result;
        // The limit check comes first, so -250 passes it and is stored as -200, while 2000000
        // refuses the whole message.
        db[static_cast<size_t>(i)] = roundLevel(v);
    }

    result.kind = Update::Kind::take;
    result.fs = fs;
    result.db = std::move(db);
    return result;
}

juce::var emptyPost()
{
    auto o = profileObject();
    o->setProperty(keyEmpty, true);
    // The var takes its own reference to the object, which therefore outlives the local pointer.
    return juce::var(o.get());
}

juce::var shortPost(double seconds)
{
    auto o = profileObject();
    o->setProperty(keyEmpty, true);
    o->setProperty(keyShort, true);
    o->setProperty(keySeconds, seconds);
    o->setProperty(keyNeed, LearnStats::LEARN_MIN_S);
    return juce::var(o.get());
}

juce::var learnedPost(const float* db, double fs, double seconds)
{
    auto o = profileWithLevels(db, fs);
    o->setProperty(keySeconds, seconds);
    return juce::var(o.get());
}

juce::var requestedPost(const float* db, double fs)
{
    auto o = profileWithLevels(db, fs);
    o->setProperty(keyQuiet, true);
    return juce::var(o.get());
}

juce::var nonePost()
{
    auto o = profileObject();
    o->setProperty(keyNone, true);
    return juce::var(o.get());
}

} // namespace denoise::profile
