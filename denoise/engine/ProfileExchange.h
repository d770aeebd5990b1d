#pragma once

#include "KeptProfile.h"
#include "LearnOutbox.h"
#include "ProfileInbox.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace denoise
{

// Everything that moves a profile between the two threads. A profile exists twice: the working
// profile on the audio thread (the engine's own, what the gain rule uses) and the kept profile
// here on the message thread (what is saved and sent to the page). A learned profile reaches the
// kept side when its outcome is collected; a profile from outside reaches the kept side at once
// and the working side through the inbox at the next block.
class ProfileExchange
{
public:
    // ---- audio thread (the engine's start counts as one: the audio is stopped then)

    void postOutcome(LearnOutcome kind, double seconds, const float* profDb, double profFs) noexcept
    {
        outbox.post(kind, seconds, profDb, profFs);
    }
    void retryOutcome(const float* profDb, double profFs) noexcept { outbox.retry(profDb, profFs); }
    bool outcomePending() const noexcept { return outbox.pending(); }

    InboxCommand applyInbox(float* profDb, double& profFs) noexcept { return inbox.tryApply(profDb, profFs); }
    InboxCommand applyInboxWaiting(float* profDb, double& profFs) noexcept
    {
        return inbox.applyWaiting(profDb, profFs);
    }

    // ---- message thread

    // Collects a finished LEARN outcome: a learned profile becomes the kept profile, and the
    // outcome waits for the next report. Returns the kind collected (none if there was none).
    LearnOutcome collect();

    // The engine's idle hook: collects, returns the kind as a number.
    int idle() { return static_cast<int>(collect()); }

    // The kept profile as text after collecting, or an empty text when none is kept.
    juce::String stateText();

    // The text the state held: a profile text is taken, anything else that is not a profile
    // text clears the profile, a profile text with a bad value changes nothing.
    void restoreText(const juce::String& text);

    // An engine message other than a switch: "wantProfile" or "profile" (take or clear).
    void message(const juce::var& msg);

    // A profile from outside: kept at once, then handed to the audio thread. db holds PROFN levels.
    void take(const float* db, double fs);
    void clear();

    // The page asked for the kept profile; the next report sends it.
    void requestProfile() noexcept { wantProfile.exchange(true); }

    // Collects, then the messages for the page in their order: a LEARN that learned nothing,
    // then the profile (freshly learned, or on request), or word that there is none.
    juce::Array<juce::var> posts();

    // Adds "post" with posts() to a report record, when there is anything to post.
    void addPosts(juce::DynamicObject& record);

private:
    LearnOutbox outbox;
    ProfileInbox inbox;
    KeptProfile kept;

    // Written (exchanged) by the message thread only: by collect, and by posts taking it.
    std::atomic<int32_t> pageOutcome { 0 };
    std::atomic<float> pageShortSeconds { 0.0f };
    // Set by message(), exchanged for false by posts(); both on the message thread.
    std::atomic<bool> wantProfile { false };
};

} // namespace denoise
