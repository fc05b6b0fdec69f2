#pragma once

#include "backend/model/records/transaction.h"
#include "gateway/models.h"

namespace Korvath::Proto::Gateway {
class Bundle;
class CatalogVersion;
class Command;
class CustomCommand;
class Factors;
class LobbyId;
class ProfileAttributes;
}  // namespace Korvath::Proto::Gateway

namespace Korvath::Gateway {

namespace Dto = Proto::Gateway;

class IJsonSerializer;

/// Puts a command on the wire as the full name of its type and its JSON body.
class CustomCommandEncoder {
public:
    /// The serializer must outlive this.
    explicit CustomCommandEncoder(const IJsonSerializer& jsonSerializer) : _jsonSerializer(&jsonSerializer) {}

    [[nodiscard]] Dto::CustomCommand ToMessage(const Backend::ICommand& command) const;

private:
    const IJsonSerializer* _jsonSerializer;
};

/// From the model to the gateway's messages. Only commands need the encoder.
class ToDtoConversions {
public:
    explicit ToDtoConversions(CustomCommandEncoder encoder) : _encoder(encoder) {}

    [[nodiscard]] static Dto::Factors ToDto(const Factors& factors);
    [[nodiscard]] static Dto::Bundle ToDto(const Backend::ReadonlyBundle& bundle);
    [[nodiscard]] static Dto::ProfileAttributes ToDto(const Backend::ProfileAttributes& attributes);
    [[nodiscard]] static Dto::LobbyId ToDto(const Backend::LobbyId& id);
    [[nodiscard]] static Dto::CatalogVersion ToDto(const Backend::CatalogVersion& version);
    [[nodiscard]] Dto::Command ToDto(const Backend::ICommand& command) const;

private:
    CustomCommandEncoder _encoder;
};

}  // namespace Korvath::Gateway
