/*
 * Gives typed access to the integers that the game stores under string paths in a backend profile.
 * Reads go through Get, which supplies a default for an absent value, so a new profile needs no
 * setup. Writes go through Set, with level and experience checked for range first.
 */
#pragma once

#include "backend/model/player/profile.h"

namespace Korvath::GameModel {

/// The game's attributes of a profile. Like every view it is a cheap handle, and over a snapshot it refuses changes.
class KvtProfile final : public Backend::IProfileProvider {
public:
    // These paths are the stored keys. After renaming one, values saved under the old path would
    // read as absent and fall back to the default.
    static constexpr const char* LevelPath = "level";
    static constexpr const char* ExperiencePath = "experience";
    static constexpr const char* LevelUpPath = "level-up";
    static constexpr const char* RatingPath = "rating";
    static constexpr const char* MatchmakingRatingPath = "mm_rating";
    static constexpr const char* BotIdPath = "bot_id";
    static constexpr const char* BattleFinishedPath = "battle_finished";
    // Lies below 1, the lowest level SetLevel accepts, so it cannot be mistaken for a real level.
    static constexpr int NoLevelUp = -1;

    explicit KvtProfile(Backend::ProfileUnion profile) : _profile(std::move(profile)) {}

    [[nodiscard]] Backend::CatalogVersion LastCatalogVersion() const { return _profile.LastUsedCatalog(); }
    [[nodiscard]] const std::string& Name() const { return _profile.Name(); }
    // The default equals the minimum of SetLevel, so a profile without the attribute already has a
    // valid level.
    [[nodiscard]] int Level() const { return Get(LevelPath, 1); }
    [[nodiscard]] int Experience() const { return Get(ExperiencePath, 0); }
    /// The level that the player reached and has not yet acknowledged, or `NoLevelUp`.
    [[nodiscard]] int LevelUp() const { return Get(LevelUpPath, NoLevelUp); }
    [[nodiscard]] int Rating() const { return Get(RatingPath, 0); }
    [[nodiscard]] int MatchmakingRating() const { return Get(MatchmakingRatingPath, 0); }
    [[nodiscard]] int BattleFinished() const { return Get(BattleFinishedPath, 0); }

    void SetName(std::string_view name) const { _profile.SetName(name); }
    void SetLevel(int value) const {
        // Checked before the write: 1 passes, 0 does not.
        Backend::Ensure::That(value > 0, "Player level can't be less then 1");
        Set(LevelPath, value);
    }
    void SetExperience(int value) const {
        Backend::Ensure::That(value >= 0, "Experience can't be less than 0");
        Set(ExperiencePath, value);
    }
    // Takes no range check, because NoLevelUp, which is negative, must be storable to acknowledge
    // a level-up.
    void SetLevelUp(int value) const { Set(LevelUpPath, value); }
    void SetRating(int value) const { Set(RatingPath, value); }
    void SetMatchmakingRating(int value) const { Set(MatchmakingRatingPath, value); }
    void SetBattleFinished(int value) const { Set(BattleFinishedPath, value); }

    const Backend::ProfileUnion& GetRawProfile() const override { return _profile; }

private:
    [[nodiscard]] int Get(const char* path, int absent) const { return _profile.Attributes().GetInt(path, absent); }
    // Const because it changes the profile behind the handle, not the handle itself.
    void Set(const char* path, int value) const { _profile.Attributes().Set(path, value); }

    Backend::ProfileUnion _profile;
};

/// The profile attributes by which a host may search its players.
namespace IndexedAttributes {
// Built from the constant that the setter writes to, so the searched path and the stored one
// cannot drift apart.
inline const Backend::BundlePath MatchmakingRating{KvtProfile::MatchmakingRatingPath};
}

}  // namespace Korvath::GameModel
