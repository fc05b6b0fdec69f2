#pragma once

#include "engine/scene/scene_object.h"
#include "platform/date_time.h"
#include "platform/enum_names.h"
#include "platform/errors.h"

namespace Korvath::Engine {

class TimelinePlayer;

/// One evaluation of a timeline, as one clip sees it.
struct TimelineFrame {
    TimelinePlayer& Player;
    /// The object that the clip's track is bound to, or null.
    SceneObject* Binding;
    /// Differs for every evaluation. A long frame has several, since the playhead stops at every clip's edge.
    std::uint64_t FrameId;
    /// When pausing, where the clip was last processed.
    TimeSpan LocalTime;
    TimeSpan DeltaTime;
    /// False when the player is being stopped.
    bool IsPlayback;

    /// The bound object's component; throws `InvalidCastException` when there is none.
    template <typename T>
    [[nodiscard]] T& Bound() const {
        auto* component = Binding ? Binding->Get<T>() : nullptr;
        return component ? *component : throw InvalidCastException("The track is not bound to what its clip needs.");
    }
};

/// A stretch of a timeline that does something. Every player has clips of its own, so they may keep state, and they may
/// move the playhead. A derived `Read` calls this one.
class TimelineClip : public Authored {
public:
    void Read(Field& data) override;

    [[nodiscard]] TimeSpan Duration() const { return _duration; }

protected:
    virtual void OnPlay(const TimelineFrame&) {}
    virtual void ProcessFrame(const TimelineFrame&) {}
    /// The playhead has left the clip. Nothing has been entered yet, so moving back plays this clip again.
    virtual void OnPause(const TimelineFrame&) {}

private:
    friend class TimelinePlayer;
    friend class TimelineTrack;

    [[nodiscard]] TimeSpan End() const { return _start + _duration; }

    /// Negative until the track puts the clip after the one before it.
    TimeSpan _start{-1};
    TimeSpan _duration;
    TimeSpan _localTime;
    bool _isPlaying = false;
};

/// Keeps the bound object active for as long as it plays.
class ActivationClip final : public TimelineClip {
    void OnPlay(const TimelineFrame& frame) override;
    void OnPause(const TimelineFrame& frame) override;
};

/// Clips that act on one object.
class TimelineTrack : public Authored {
public:
    void Read(Field& data) override;

private:
    friend class TimelinePlayer;

    Ref<SceneObject> _binding;
    std::vector<std::unique_ptr<TimelineClip>> _clips;
};

KORVATH_ENUM(TimelineWrap, Stop, Loop);

/// Plays tracks of clips. However long a frame is, no clip is skipped.
class TimelinePlayer final : public Component {
public:
    void Read(Field& data) override;

    /// Goes on if it is playing, and starts from the beginning otherwise.
    void Play() { _isPlaying = true; }
    void Stop();
    [[nodiscard]] bool IsPlaying() const { return _isPlaying; }

    [[nodiscard]] TimeSpan Playhead() const { return _playhead; }
    void SetPlayhead(TimeSpan time) { _playhead = std::clamp(time, TimeSpan(), _length); }

private:
    struct Entry {
        TimelineClip* Clip;
        const TimelineTrack* Track;
    };

    void OnEnabled() override;
    void OnDisabled() override { Stop(); }
    void OnAnimate() override;

    /// False if a clip moved the playhead while it was processed.
    bool Evaluate(TimeSpan deltaTime);
    [[nodiscard]] TimeSpan NextEdge() const;
    [[nodiscard]] bool IsUnderPlayhead(const TimelineClip& clip) const;
    [[nodiscard]] TimelineFrame FrameFor(const Entry& entry, TimeSpan deltaTime);

    std::vector<std::unique_ptr<TimelineTrack>> _tracks;
    std::vector<Entry> _entries;
    TimelineWrap _wrap = TimelineWrap::Stop;
    bool _playsOnEnable = false;
    bool _isUnscaled = false;

    TimeSpan _length;
    TimeSpan _playhead;
    std::uint64_t _frameId = 0;
    bool _isPlaying = false;
};

}  // namespace Korvath::Engine
