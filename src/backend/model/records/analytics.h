#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "backend/common/option.h"
#include "backend/model/ids/ids.h"
#include "platform/ordered_map.h"

namespace Korvath::Backend {

using AnalyticsValue = std::variant<int, std::int64_t, std::string, std::vector<std::string>, float, double>;

/// The named values of an analytics action, in the order in which they were first set.
class AnalyticsActionCustomProperties {
public:
    AnalyticsActionCustomProperties& Set(const std::string& name, AnalyticsValue value);
    /// Stored as the text "true" or "false".
    AnalyticsActionCustomProperties& Set(const std::string& name, std::same_as<bool> auto value) {
        return Set(name, value ? "true" : "false");
    }

    [[nodiscard]] auto begin() const { return _properties.begin(); }
    [[nodiscard]] auto end() const { return _properties.end(); }

private:
    OrderedMap<std::string, AnalyticsValue> _properties;
};

class AttachProperties;
class TrackAnalyticsEventAction;

class IAnalyticsActionVisitor {
public:
    virtual ~IAnalyticsActionVisitor() = default;

    virtual void Visit(const AttachProperties& action) = 0;
    virtual void Visit(const TrackAnalyticsEventAction& action) = 0;
};

/// Something that an operation wants the analytics service to hear when it ends.
class IAnalyticsAction {
public:
    virtual ~IAnalyticsAction() = default;

    [[nodiscard]] const Option<Backend::PlayerId>& PlayerId() const { return _playerId; }
    [[nodiscard]] AnalyticsActionCustomProperties& Properties() { return _properties; }
    [[nodiscard]] const AnalyticsActionCustomProperties& Properties() const { return _properties; }
    virtual void Accept(IAnalyticsActionVisitor& visitor) const = 0;

protected:
    explicit IAnalyticsAction(Option<Backend::PlayerId> playerId) : _playerId(std::move(playerId)) {}

private:
    Option<Backend::PlayerId> _playerId;
    AnalyticsActionCustomProperties _properties;
};

/// Attaches its properties to the player's profile at the service.
class AttachProperties final : public IAnalyticsAction {
public:
    explicit AttachProperties(Backend::PlayerId playerId) : IAnalyticsAction(std::move(playerId)) {}

    void Accept(IAnalyticsActionVisitor& visitor) const override { visitor.Visit(*this); }
};

class TrackAnalyticsEventAction final : public IAnalyticsAction {
public:
    TrackAnalyticsEventAction(Option<Backend::PlayerId> playerId, std::string eventName)
        : IAnalyticsAction(std::move(playerId)), _eventName(std::move(eventName)) {}

    [[nodiscard]] const std::string& EventName() const { return _eventName; }
    void Accept(IAnalyticsActionVisitor& visitor) const override { visitor.Visit(*this); }

private:
    std::string _eventName;
};

/// Each operation registers an action and hands it back to be filled. A blank name throws `ArgumentException`.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;

    virtual IAnalyticsAction& AttachProperties() = 0;
    virtual IAnalyticsAction& TrackPlayerEvent(std::string_view name) = 0;
    /// An event that belongs to no player.
    virtual IAnalyticsAction& TrackEvent(std::string_view name) = 0;
};

using AnalyticsActions = std::vector<std::unique_ptr<IAnalyticsAction>>;

/// Gathers the actions of one operation.
class AnalyticsImplementation final : public IAnalytics {
public:
    explicit AnalyticsImplementation(PlayerId playerId) : _playerId(std::move(playerId)) {}

    [[nodiscard]] const AnalyticsActions& RegisteredActions() const { return _actions; }

    IAnalyticsAction& AttachProperties() override;
    IAnalyticsAction& TrackPlayerEvent(std::string_view name) override { return Track(_playerId, name); }
    IAnalyticsAction& TrackEvent(std::string_view name) override { return Track(None, name); }

private:
    IAnalyticsAction& Track(const Option<PlayerId>& playerId, std::string_view name);

    PlayerId _playerId;
    AnalyticsActions _actions;
};

}  // namespace Korvath::Backend
