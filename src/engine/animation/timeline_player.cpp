/*
 * Moves a playhead along clips laid out on tracks and calls the clips as it enters, crosses and
 * leaves them. Reading places the clips and flattens the tracks into one list, whose order is the
 * order of the calls. A frame is cut at the clips' edges into several evaluations, so a short clip
 * gets its turn in a long frame. Clips may move the playhead during an evaluation, which then ends
 * early and is repeated at the new place.
 */
#include "engine/animation/timeline_player.h"

#include "engine/frame_time.h"
#include "engine/scene/field.h"

namespace Korvath::Engine {
namespace {

/// Clips that keep moving the playhead must not hang the frame; the timeline goes on from there in the next.
constexpr int MaxEvaluationsPerFrame = 64;
constexpr double MaxSeconds = 86'400;

}  // namespace

void TimelineClip::Read(Field& data) {
    double start = -1;
    double duration = 0;
    data.Read("start", start);
    data.Require("duration", duration);
    if (duration < 0.001 || duration > MaxSeconds || std::abs(start) > MaxSeconds) {
        data.Fail("a clip lasts from a millisecond to a day");
    }
    _start = TimeSpan::FromSeconds(start);
    _duration = TimeSpan::FromSeconds(duration);
}

void ActivationClip::OnPlay(const TimelineFrame& frame) {
    Ref(frame.Binding)->SetActive(true);
}

void ActivationClip::OnPause(const TimelineFrame& frame) {
    if (frame.Binding) {
        frame.Binding->SetActive(false);
    }
}

void TimelineTrack::Read(Field& data) {
    data.Read("binding", _binding);
    data.Require("clips", _clips);
    std::erase(_clips, nullptr);
    TimeSpan end;
    for (const auto& clip : _clips) {
        // A clip without a start follows the one listed before it: durations of 2 and 3 seconds
        // give 0 to 2 and 2 to 5.
        clip->_start = clip->_start.Ticks < 0 ? end : clip->_start;
        end = clip->End();
    }
}

void TimelinePlayer::Read(Field& data) {
    data.Read("tracks", _tracks);
    data.Read("wrap", _wrap);
    data.Read("playOnEnable", _playsOnEnable);
    data.Read("unscaled", _isUnscaled);
    std::erase(_tracks, nullptr);
    for (const auto& track : _tracks) {
        for (const auto& clip : track->_clips) {
            // Entries borrow their pointers from `_tracks`, which has to keep owning them.
            _entries.push_back({clip.get(), track.get()});
            _length = std::max(_length, clip->End());
        }
    }
}

void TimelinePlayer::Stop() {
    _isPlaying = false;
    for (const auto& entry : _entries) {
        // The flag is cleared before the call, so a clip that calls `Stop` from `OnPause` is not
        // paused twice.
        if (std::exchange(entry.Clip->_isPlaying, false)) {
            entry.Clip->OnPause(FrameFor(entry, {}));
        }
    }
    _playhead = {};
}

void TimelinePlayer::OnEnabled() {
    if (_playsOnEnable) {
        Play();
    }
}

void TimelinePlayer::OnAnimate() {
    auto remaining = TimeSpan::FromSeconds(_isUnscaled ? Time().UnscaledDeltaTime() : Time().DeltaTime());
    // A playhead that was just set has to be evaluated where it is before it moves.
    bool isSettled = std::ranges::all_of(
        _entries, [this](const Entry& entry) { return entry.Clip->_isPlaying == IsUnderPlayhead(*entry.Clip); });
    for (int i = 0; _isPlaying && i < MaxEvaluationsPerFrame; ++i) {
        // With an edge at 2, a playhead at 1.9 and a frame of 0.3, the steps are 0.1 and then 0.2.
        // Time left when the evaluations run out is dropped.
        const auto step = isSettled ? std::min(remaining, NextEdge() - _playhead) : TimeSpan();
        remaining -= step;
        _playhead += step;
        isSettled = Evaluate(step);
        if (isSettled && remaining.Ticks == 0) {
            break;
        }
    }
}

bool TimelinePlayer::Evaluate(TimeSpan deltaTime) {
    ++_frameId;
    for (const auto& entry : _entries) {
        if (entry.Clip->_isPlaying && !IsUnderPlayhead(*entry.Clip)) {
            entry.Clip->_isPlaying = false;
            entry.Clip->OnPause(FrameFor(entry, deltaTime));
        }
    }
    if (_playhead >= _length) {
        _playhead = {};
        // An empty timeline has length 0, so looping it would use up the evaluations without
        // consuming any time.
        _isPlaying = _isPlaying && _wrap == TimelineWrap::Loop && !_entries.empty();
    }

    // Remembered to notice a clip that moves the playhead: later entries are skipped, and the
    // caller evaluates again with a step of zero.
    const auto playhead = _playhead;
    for (const auto& entry : _entries) {
        if (auto& clip = *entry.Clip; _isPlaying && _playhead == playhead && IsUnderPlayhead(clip)) {
            clip._localTime = _playhead - clip._start;
            if (!std::exchange(clip._isPlaying, true)) {
                clip.OnPlay(FrameFor(entry, deltaTime));
            }
            clip.ProcessFrame(FrameFor(entry, deltaTime));
        }
    }
    return _playhead == playhead;
}

TimeSpan TimelinePlayer::NextEdge() const {
    auto next = _length;
    for (const auto& entry : _entries) {
        for (const auto edge : {entry.Clip->_start, entry.Clip->End()}) {
            // Strictly later edges only; counting the one under the playhead would give steps of
            // zero and no progress.
            next = edge > _playhead ? std::min(next, edge) : next;
        }
    }
    return next;
}

bool TimelinePlayer::IsUnderPlayhead(const TimelineClip& clip) const {
    // The end is exclusive, so of two adjoining clips just the second plays at their shared edge.
    return _playhead >= clip._start && _playhead < clip.End();
}

TimelineFrame TimelinePlayer::FrameFor(const Entry& entry, TimeSpan deltaTime) {
    return {*this, entry.Track->_binding.Get(), _frameId, entry.Clip->_localTime, deltaTime, _isPlaying};
}

}  // namespace Korvath::Engine
