#include "gateway/protocol/conversions.h"

#include <fmt/core.h>

#include "backend/model/records/purchase.h"
#include "backend/serialization/serializer.h"

namespace Korvath::Gateway {

using namespace Backend;
using Serializer::ToVector;
using Serializer::WireText;
using namespace ToModelConversions;

template <typename TWrapper>
static TWrapper Wrap(ByteView data) {
    TWrapper wrapper;
    wrapper.set_data(std::string(AsText(data)));
    return wrapper;
}

Dto::CustomCommand CustomCommandEncoder::ToMessage(const ICommand& command) const {
    Dto::CustomCommand dto;
    dto.set_type_full_name(WireText(command.TypeFullName()));
    dto.set_json(WireText(_jsonSerializer->Serialize(command)));
    return dto;
}

Dto::Factors ToDtoConversions::ToDto(const Factors& factors) {
    Dto::Factors dto;
    for (const auto& token : factors.InstallToken) {
        dto.mutable_install_token()->set_value(WireText(token.Value));
    }
    for (const auto& token : factors.GoogleIdToken) {
        dto.mutable_google_id_token()->set_value(WireText(token.Value));
    }
    for (const auto& data : factors.GameCenterAuthData) {
        auto& signIn = *dto.mutable_game_center_auth_data();
        signIn.set_public_key_url(WireText(data.PublicKeyUrl));
        signIn.set_player_id(WireText(data.PlayerId));
        signIn.set_bundle_id(WireText(data.BundleId));
        signIn.set_timestamp(data.Timestamp);
        signIn.set_salt_base_64(WireText(data.SaltBase64));
        signIn.set_signature_base_64(WireText(data.SignatureBase64));
    }
    return dto;
}

Dto::Bundle ToDtoConversions::ToDto(const ReadonlyBundle& bundle) {
    return Wrap<Dto::Bundle>(Serializer::BundleToBytes(bundle));
}

Dto::ProfileAttributes ToDtoConversions::ToDto(const ProfileAttributes& attributes) {
    return Wrap<Dto::ProfileAttributes>(Serializer::ProfileAttributesToBytes(attributes));
}

Dto::LobbyId ToDtoConversions::ToDto(const LobbyId& id) {
    Dto::LobbyId dto;
    Serializer::SetId(&dto, id);
    return dto;
}

Dto::CatalogVersion ToDtoConversions::ToDto(const CatalogVersion& version) {
    Dto::CatalogVersion dto;
    Serializer::SetId(&dto, version);
    return dto;
}

Dto::Command ToDtoConversions::ToDto(const ICommand& command) const {
    Dto::Command dto;
    *dto.mutable_custom() = _encoder.ToMessage(command);
    return dto;
}

namespace ToModelConversions {

PlayerSnapshot ToModel(const Dto::Player& dto) {
    return Serializer::PlayerFromBytes(AsBytes(dto.data()));
}

ReadonlyBundle ToModel(const Dto::Bundle& dto) {
    return Serializer::BundleFromBytes(AsBytes(dto.data()));
}

CatalogData ToModel(const Dto::CatalogData& dto) {
    return Serializer::CatalogFromBytes(AsBytes(dto.data()));
}

std::vector<EventEnvelope> ToModel(const Dto::Events& dto, DateTime transactionTime) {
    return Serializer::EventsFromBytes(AsBytes(dto.data()), transactionTime);
}

Transaction ToModel(const Dto::Transaction& dto) {
    const auto time = Serializer::ToModel(REQUIRED(dto, executed_at));
    return {PlayerDataVersion(dto.version_before_execution()), PlayerDataVersion(dto.version_after_execution()), time,
            ToModel(REQUIRED(dto, events), time), ToModel(REQUIRED(dto, attributes))};
}

/// The transaction of a command or of a game result. Only its attributes may be absent.
template <typename TResponse>
static Transaction TransactionOf(const TResponse& dto) {
    const auto time = Serializer::ToModel(REQUIRED(dto, executed_at));
    return {ToModel(REQUIRED(dto, before_execution)), ToModel(REQUIRED(dto, after_execution)), time,
            ToModel(REQUIRED(dto, events), time), ToModel(dto.attributes())};
}

Transaction ToModel(const Dto::ExecuteCommandResponse& dto) {
    return TransactionOf(dto);
}

GameMember ToModel(const Dto::Member& dto) {
    const auto read = [](const auto& member, auto make) {
        return make(ToModel(REQUIRED(member, id)), ToModel(REQUIRED(member, player)),
                    ToModel(REQUIRED(member, attributes)));
    };
    switch (dto.member_case()) {
        case Dto::Member::kPlayer: return read(dto.player(), GameMemberPlayer);
        case Dto::Member::kBot: return read(dto.bot(), GameMemberBot);
        case Dto::Member::MEMBER_NOT_SET: break;
    }
    throw ArgumentException("Unsupported member: " + Serializer::TextForm(dto));
}

Team ToModel(const Dto::Team& dto) {
    return {ToModel(REQUIRED(dto, id)), ToVector(dto.members(), [](auto& member) { return ToModel(member); })};
}

PlayerGameResultScoreline ToModel(const Dto::PlayerGameResultsScoreline& dto) {
    return {ToModel(REQUIRED(dto, data))};
}

BoundFactors ToModel(const Dto::BoundFactors& dto) {
    return {dto.has_install_token() ? Some(InstallToken{dto.install_token().value()}) : None, dto.google_id(),
            dto.game_center_id()};
}

Factors ToModel(const Dto::FactorRefs& dto, const Factors& presented) {
    Factors picked;
    for (const int type : dto.types()) {
        switch (type) {
            case Dto::FactorRefs::InstallToken: picked.InstallToken = presented.InstallToken; break;
            case Dto::FactorRefs::GoogleIdToken: picked.GoogleIdToken = presented.GoogleIdToken; break;
            case Dto::FactorRefs::GameCenterAuthData: picked.GameCenterAuthData = presented.GameCenterAuthData; break;
            case Dto::FactorRefs::Unknown: throw ArgumentException("Unsupported factor type: Unknown");
            default: throw ArgumentException("Unsupported factor type: " + std::to_string(type));
        }
    }
    return picked;
}

static AuthResult::Authenticated ToModel(const Dto::AuthResponse::Authenticated& dto, const Factors& presented) {
    if (!dto.has_transaction()) {
        throw OrvaneException(
            "New version of orvane should be deployed on gateway and player services to support the Transaction "
            "field.");
    }
    return {ToModel(REQUIRED(dto, id)), ToModel(REQUIRED(dto, snapshot_version)), ToModel(REQUIRED(dto, snapshot)),
            ToModel(dto.transaction()), ToModel(REQUIRED(dto, used), presented),  ToModel(REQUIRED(dto, unused))};
}

IAuthResult ToModel(const Dto::AuthResponse& dto, const Factors& presented) {
    switch (dto.result_case()) {
        case Dto::AuthResponse::kAuthenticated: return ToModel(dto.authenticated(), presented);
        case Dto::AuthResponse::kAmbiguous:
            return AuthResult::Ambiguous{ToVector(dto.ambiguous().options(), [&](auto& option) {
                return AuthResult::Player{ToModel(REQUIRED(option, id)), ToModel(REQUIRED(option, snapshot)),
                                          ToModel(REQUIRED(option, used), presented),
                                          ToModel(REQUIRED(option, unused))};
            })};
        case Dto::AuthResponse::kBadFactors:
            return AuthResult::BadFactors{ToModel(REQUIRED(dto.bad_factors(), invalid), presented),
                                          ToModel(REQUIRED(dto.bad_factors(), expired), presented)};
        case Dto::AuthResponse::RESULT_NOT_SET: break;
    }
    ThrowUnsupportedResponse(dto);
}

PlayerSnapshotVersioned ToModel(const Dto::GetPlayerResponse& dto) {
    return {std::make_shared<PlayerSnapshot>(ToModel(REQUIRED(dto, snapshot))), ToModel(REQUIRED(dto, version))};
}

IFindGameResult ToModel(const Dto::FindGameResponse& dto) {
    switch (dto.response_case()) {
        case Dto::FindGameResponse::kInProgress:
            return InProgressResult{Serializer::ToTimeSpan(REQUIRED(dto.in_progress(), time_till_expiration))};
        case Dto::FindGameResponse::kServerGameFound: {
            const auto& game = dto.server_game_found();
            return ServerGameFoundResult{ToModel(REQUIRED(game, game_id)), ToModel(REQUIRED(game, game_server)),
                                         ToModel(REQUIRED(game, catalog_version))};
        }
        case Dto::FindGameResponse::kLocalGameFound: {
            const auto& game = dto.local_game_found();
            return LocalGameFoundResult{ToModel(REQUIRED(game, id)), ToModel(REQUIRED(game, catalog_version)),
                                        ToModel(REQUIRED(game, attributes)),
                                        ToVector(game.teams(), [](auto& team) { return ToModel(team); })};
        }
        case Dto::FindGameResponse::RESPONSE_NOT_SET: break;
    }
    throw ArgumentException("Unsupported response: " + Serializer::TextForm(dto));
}

std::vector<CatalogPart> ToModel(const Dto::GetCatalogPartsResponse& dto) {
    return ToVector(dto.parts(), [](auto& part) {
        return CatalogPart(ToModel(REQUIRED(part, id)), ToModel(REQUIRED(part, version)),
                           ToModel(REQUIRED(part, data)));
    });
}

std::vector<CatalogPartExternal> ToModel(const Dto::GetCatalogUpdatesResponse& dto) {
    return ToVector(dto.parts(), [](auto& part) {
        return CatalogPartExternal{CatalogPartId(part.id()), CatalogVersion(part.version()), part.link()};
    });
}

}  // namespace ToModelConversions

GameResultWithProcessingTransactionResults GameResultsFromResponse(const Dto::Response::Success& success) {
    const auto& dto = REQUIRED(success, get_game_result_for_post_combat);
    auto participants = ToVector(REQUIRED(dto, results).participants(), [](auto& player) {
        return GameResult::Player{ToModel(REQUIRED(player, player_id)), ToModel(REQUIRED(player, player_snapshot)),
                                  ToModel(REQUIRED(player, player_scoreline))};
    });
    return {{std::move(participants)}, TransactionOf(dto)};
}

std::exception_ptr ReconstructException(const Dto::Response::Error& error) {
    const auto general = std::make_exception_ptr(
        ServerException(error.code(), error.exception().empty() ? error.message() : error.exception()));
    switch (error.code()) {
        case DomainErrorCodes::PurchaseVerificationError:
            return std::make_exception_ptr(PurchaseVerificationException(error.message(), general));
        case ErrorCodes::PlayerNotFound:
            return std::make_exception_ptr(PlayerNotFoundException(error.message(), general));
        default: return general;
    }
}

void ThrowUnsupportedResponse(const google::protobuf::Message& response) {
    throw ArgumentException(fmt::format("Unsupported response (response={})", Serializer::TextForm(response)));
}

}  // namespace Korvath::Gateway
