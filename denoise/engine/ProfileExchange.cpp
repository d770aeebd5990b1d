/*
 * Passes profiles and LEARN outcomes between the outbox, the kept profile, the inbox and the page.
 * A collected outcome waits in pageOutcome until posts takes it and turns it into a message.
 * Profiles that arrive as saved text or from the page go through take and clear, which change the
 * kept profile and the inbox together.
 */
#include "ProfileExchange.h"

#include "ProfileMessage.h"
#include "ProfileText.h"

namespace denoise
{

LearnOutcome ProfileExchange::collect()
{
    return outbox.collect([this](const LearnOutbox::Collected& c) {
        switch (c.kind)
        {
            case LearnOutcome::learned:
                // c.db is valid only during this call, so the profile is stored here, and before
                // the outcome is announced, so that posts finds it.
                kept.keep(c.db, c.fs, c.seconds);
                pageOutcome.exchange(static_cast<int32_t>(LearnOutcome::learned));
                break;
            case LearnOutcome::tooShort:
                pageShortSeconds.exchange(static_cast<float>(c.seconds));
                pageOutcome.exchange(static_cast<int32_t>(LearnOutcome::tooShort));
                break;
            default:
                pageOutcome.exchange(static_cast<int32_t>(LearnOutcome::empty));
                break;
        }
    });
}

juce::String ProfileExchange::stateText()
{
    // Brings in a profile that is still waiting in the outbox, so that it is saved too. The page
    // still hears of it, since pageOutcome stays set.
    collect();
    juce::String text;
    kept.with([&text](const float* db, double fs, double) { text = profile::writeText(db, fs); });
    return text;
}

void ProfileExchange::restoreText(const juce::String& text)
{
    // Text that gives neither take nor clear leaves the current profile alone.
    const auto update = profile::readText(text);
    if (update.kind == profile::Update::Kind::take)
        take(update.db.data(), update.fs);
    else if (update.kind == profile::Update::Kind::clear)
        clear();
}

void ProfileExchange::message(const juce::var& msg)
{
    static const juce::Identifier typeKey("type");
    const auto& type = msg[typeKey];
    if (type.isString() && type.toString() == "wantProfile")
    {
        requestProfile();
        return;
    }

    const auto update = profile::readMessage(msg);
    if (update.kind == profile::Update::Kind::take)
        take(update.db.data(), update.fs);
    else if (update.kind == profile::Update::Kind::clear)
        clear();
}

void ProfileExchange::take(const float* db, double fs)
{
    kept.keep(db, fs, 0.0);
    inbox.take(db, fs);
}

void ProfileExchange::clear()
{
    kept.forget();
    inbox.clear();
}

juce::Array<juce::var> ProfileExchange::posts()
{
    collect();
    // Taking the outcome puts none in its place, so it is reported once.
    const auto o = static_cast<LearnOutcome>(pageOutcome.exchange(0));
    juce::Array<juce::var> list;

    if (o == LearnOutcome::empty)
        list.add(profile::emptyPost());
    else if (o == LearnOutcome::tooShort)
        list.add(profile::shortPost(static_cast<double>(pageShortSeconds.load())));

    // A request that meets a fresh result stays set and is answered by the next report.
    const bool fresh = o == LearnOutcome::learned;
    // The exchange that clears the request is skipped when fresh is true, because || stops there.
    if (fresh || wantProfile.exchange(false))
    {
        const bool hasKept = kept.with([&](const float* db, double fs, double seconds) {
            list.add(fresh ? profile::learnedPost(db, fs, seconds) : profile::requestedPost(db, fs));
        });
        // A fresh result whose profile has since been forgotten adds no post.
        if (!hasKept && !fresh)
            list.add(profile::nonePost());
    }
    return list;
}

void ProfileExchange::addPosts(juce::DynamicObject& record)
{
    auto list = posts();
    if (!list.isEmpty())
        record.setProperty("post", juce::var(std::move(list)));
}

} // namespace denoise
