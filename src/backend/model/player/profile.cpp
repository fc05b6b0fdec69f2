#include "backend/model/player/profile.h"

namespace Korvath::Backend {

Profile::Profile(IOperationContext& context, const EventPath& parentPath, const ProfileSnapshot& snapshot)
    : IEventsPlayerEntity(context, parentPath, ProfilePath),
      _attributes(Bundle::Restore(context, Path().CombineWith(EventPath(Bundle::AttributesPath)), snapshot.Attributes)),
      _name(snapshot.Name),
      _locale(snapshot.Locale),
      _lastLogin(snapshot.LastLogin),
      _registeredAt(snapshot.RegisteredAt),
      _lastUsedCatalog(snapshot.LastUsedCatalog) {}

Profile Profile::New(IOperationContext& context, const EventPath& parentPath) {
    const auto now = context.CreatedAt();
    return Restore(context, parentPath,
                   {.LastLogin = now, .RegisteredAt = {now}, .LastUsedCatalog = context.Catalog()->Version()});
}

Profile Profile::Restore(IOperationContext& context, const EventPath& parentPath, const ProfileSnapshot& snapshot) {
    return {context, parentPath, snapshot};
}

void Profile::SetLastUsedCatalog(CatalogVersion version) {
    if (version != _lastUsedCatalog) {
        Pass(LastUsedCatalogUpdated{_lastUsedCatalog, version});
    }
}

void Profile::SetName(std::string_view name) {
    Pass(NameChanged{_name, Ensure::NotBlank(name, "Name should not be null. Empty string is used as initial value.")});
}

void Profile::SetLocale(const Backend::Locale& locale) {
    Pass(LocaleChanged{locale});
}

void Profile::SetLastLogin(DateTime now) {
    Pass(NewLogin{now});
}

ProfileSnapshot Profile::CreateSnapshot() const {
    return {_name, _locale, _lastLogin, _registeredAt, _lastUsedCatalog, _attributes.CreateSnapshot()};
}

void Profile::Play(const IEvent& event) {
    if (const auto* name = std::get_if<NameChanged>(&event)) {
        _name = name->NewValue;
    } else if (const auto* locale = std::get_if<LocaleChanged>(&event)) {
        _locale = locale->NewValue;
    } else if (const auto* login = std::get_if<NewLogin>(&event)) {
        _lastLogin = login->Timestamp;
    } else if (const auto* catalog = std::get_if<LastUsedCatalogUpdated>(&event)) {
        _lastUsedCatalog = catalog->NewValue;
    } else {
        ThrowUnexpectedEventType(event);
    }
}

// The profile outlives its union, so the pointer to its attributes owns nothing.
ProfileUnion::ProfileUnion(IProfile& profile)
    : _profile(profile), _attributes(std::shared_ptr<IMutableBundle>(std::shared_ptr<void>(), &profile.Attributes())) {}

ProfileUnion::ProfileUnion(ProfileSnapshot snapshot)
    : _profile(std::move(snapshot)), _attributes(_profile.Snapshot().Attributes) {}

const std::string& ProfileUnion::Name() const {
    return _profile.IsReadonly() ? _profile.Snapshot().Name : _profile.Live().Name();
}

const Option<Locale>& ProfileUnion::Locale() const {
    return _profile.IsReadonly() ? _profile.Snapshot().Locale : _profile.Live().Locale();
}

Option<DateTime> ProfileUnion::LastLogin() const {
    return _profile.IsReadonly() ? _profile.Snapshot().LastLogin : _profile.Live().LastLogin();
}

DateTimeOffset ProfileUnion::RegisteredAt() const {
    return _profile.IsReadonly() ? _profile.Snapshot().RegisteredAt : _profile.Live().RegisteredAt();
}

CatalogVersion ProfileUnion::LastUsedCatalog() const {
    return _profile.IsReadonly() ? _profile.Snapshot().LastUsedCatalog : _profile.Live().LastUsedCatalog();
}

PushNotification ToNotification(const PushNotificationDescription& description, const IProfile& profile,
                                TextMap payload) {
    return ToNotification(description, profile.Locale(), {}, std::move(payload));
}

}  // namespace Korvath::Backend
