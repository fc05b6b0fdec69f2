/*
 * Keeps a player's profile behind two forms: an entity that changes by events, and a handle over
 * either a live profile or a snapshot. Reads through the handle work in both cases, while its
 * setters go through one private accessor that throws `OrvaneException` over a snapshot. The
 * attributes are a nested bundle that plays its own events, which is why the entity lists it among
 * its underlying players.
 */
#pragma once

#include "backend/model/player/bundle.h"
#include "backend/model/player/snapshot_or_live.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

/// Who a player is: name, language, dates and free attributes.
class IProfile {
public:
    virtual ~IProfile() = default;

    /// Empty until it is set.
    [[nodiscard]] virtual const std::string& Name() const = 0;
    /// Refuses a blank name.
    virtual void SetName(std::string_view name) = 0;
    [[nodiscard]] virtual const Option<Backend::Locale>& Locale() const = 0;
    virtual void SetLocale(const Backend::Locale& locale) = 0;
    [[nodiscard]] virtual Option<DateTime> LastLogin() const = 0;
    virtual void SetLastLogin(DateTime now) = 0;
    [[nodiscard]] virtual DateTimeOffset RegisteredAt() const = 0;
    [[nodiscard]] virtual CatalogVersion LastUsedCatalog() const = 0;
    // Not const, because the caller gets the bundle itself and can change it. Code that holds a
    // const profile reads the attributes from a snapshot instead.
    [[nodiscard]] virtual IMutableBundle& Attributes() = 0;
    [[nodiscard]] virtual ProfileSnapshot CreateSnapshot() const = 0;
};

class Profile final : public IEventsPlayerEntity<ProfileSnapshot>, public IProfile {
public:
    static constexpr std::string_view ProfilePath = "profile";

    /// A player who registers now. It records no event.
    [[nodiscard]] static Profile New(IOperationContext& context, const EventPath& parentPath);
    [[nodiscard]] static Profile Restore(IOperationContext& context, const EventPath& parentPath,
                                         const ProfileSnapshot& snapshot);

    /// Records nothing for the current version.
    void SetLastUsedCatalog(CatalogVersion version);

    // A reference into the entity, so a later rename shows through it. Copy the string to keep the
    // old name.
    const std::string& Name() const override { return _name; }
    void SetName(std::string_view name) override;
    const Option<Backend::Locale>& Locale() const override { return _locale; }
    void SetLocale(const Backend::Locale& locale) override;
    Option<DateTime> LastLogin() const override { return _lastLogin; }
    void SetLastLogin(DateTime now) override;
    DateTimeOffset RegisteredAt() const override { return _registeredAt; }
    CatalogVersion LastUsedCatalog() const override { return _lastUsedCatalog; }
    IMutableBundle& Attributes() override { return _attributes; }
    ProfileSnapshot CreateSnapshot() const override;

    // Points at a member, so the pointer is good only while this object stays where it is. A moved
    // or copied profile has its own bundle at another address.
    std::vector<IEventsPlayer*> Underlying() override { return {&_attributes}; }
    void Play(const IEvent& event) override;

private:
    Profile(IOperationContext& context, const EventPath& parentPath, const ProfileSnapshot& snapshot);

    Bundle _attributes;
    std::string _name;
    Option<Backend::Locale> _locale;
    Option<DateTime> _lastLogin;
    DateTimeOffset _registeredAt;
    CatalogVersion _lastUsedCatalog;
};

using ProfileEventsPlayer = ReplayOnly<Profile>;

// Declared early because the provider names the handle, while the handle derives from the
// provider.
class ProfileUnion;

class IProfileProvider {
public:
    virtual ~IProfileProvider() = default;
    [[nodiscard]] virtual const ProfileUnion& GetRawProfile() const = 0;
};

/// A handle to a live profile, or to a snapshot that refuses changes.
class ProfileUnion final : public IProfileProvider {
public:
    explicit ProfileUnion(IProfile& profile);
    explicit ProfileUnion(ProfileSnapshot snapshot);

    [[nodiscard]] const std::string& Name() const;
    // Const because the handle itself does not change, only the live profile behind it.
    void SetName(std::string_view name) const { Mutable().SetName(name); }
    [[nodiscard]] const Option<Backend::Locale>& Locale() const;
    void SetLocale(const Backend::Locale& locale) const { Mutable().SetLocale(locale); }
    // The handle has no setter for this value, so even over a live profile it can only be read
    // here.
    [[nodiscard]] Option<DateTime> LastLogin() const;
    [[nodiscard]] DateTimeOffset RegisteredAt() const;
    [[nodiscard]] CatalogVersion LastUsedCatalog() const;
    [[nodiscard]] const BundleUnion& Attributes() const { return _attributes; }

    // The handle is its own provider, so it can be passed wherever a provider is wanted. The
    // reference is valid as long as the handle.
    const ProfileUnion& GetRawProfile() const override { return *this; }

private:
    [[nodiscard]] IProfile& Mutable() const { return _profile.Mutable("Can't mutate readonly profile."); }

    SnapshotOrLive<ProfileSnapshot, IProfile> _profile;
    // A member of its own, so that the getter can return a reference and not a temporary.
    BundleUnion _attributes;
};

/// The notification in the player's language.
[[nodiscard]] PushNotification ToNotification(const PushNotificationDescription& description, const IProfile& profile,
                                              TextMap payload = {});

}  // namespace Korvath::Backend
