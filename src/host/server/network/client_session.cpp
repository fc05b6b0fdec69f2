#include "host/server/network/client_session.h"

#include "backend/serialization/serializer.h"
#include "game_model/battle/formations.h"
#include "game_model/battle/game_results.h"
#include "game_model/commands/commands.h"
#include "gateway/protocol/conversions.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/game/game_service.h"
#include "host/server/network/json_bounds.h"
#include "platform/disposable.h"
#include "platform/guid.h"
#include "platform/ordered_map.h"
#include "platform/text.h"

namespace Korvath::Server {

using namespace Backend;
using GameModel::GameMode;
using GameModel::KvtBattleDefinitionUtils::GameModePath;
using Gateway::ServerException;
using Serializer::SetId;
namespace Dto = Gateway::Dto;
namespace ErrorCodes = Gateway::ErrorCodes;

namespace {

/// What `read` throws is the client's fault.
template <typename Read>
auto FromClient(Read read) {
    try {
        return read();
    } catch (const Exception& error) {
        throw ServerException(ErrorCodes::InvalidRequest, error.Message());
    }
}

void Require(bool condition, const std::string& fault) {
    if (!condition) {
        throw ServerException(ErrorCodes::InvalidRequest, fault);
    }
}

std::string Within(std::size_t limit) {
    return " is over " + std::to_string(limit) + " bytes.";
}

/// Refuses a text before it is used, even to say what is wrong with it.
const std::string& SmallText(const std::string& text, std::string_view what) {
    if (text.size() > RequestLimits::MaxTextSize) {
        Require(false, std::string(what) + Within(RequestLimits::MaxTextSize));
    }
    return text;
}

/// Looks over JSON text before it is read: its size, its nesting and the size of each text.
const std::string& SmallJson(const std::string& json, std::string_view what) {
    using namespace RequestLimits;
    const std::string name(what);
    Require(json.size() <= MaxJsonSize, name + Within(MaxJsonSize));
    const auto fault = FindJsonFault(json, MaxJsonDepth, MaxTextSize);
    Require(fault != JsonFault::TextTooLong, name + " holds a text over " + std::to_string(MaxTextSize) + " bytes.");
    Require(fault != JsonFault::TooDeep, name + " nests deeper than " + std::to_string(MaxJsonDepth) + " levels.");
    return json;
}

void SetData(auto* wrapper, const Bytes& data) {
    wrapper->set_data(std::string(AsText(data)));
}

void WriteChanges(auto& dto, const Transaction& transaction) {
    SetData(dto.mutable_events(), Serializer::EventsToBytes(transaction.Events));
    *dto.mutable_executed_at() = Serializer::ToDto(transaction.CreatedAt);
    *dto.mutable_attributes() = Gateway::ToDtoConversions::ToDto(transaction.Attributes);
}

void WriteTransaction(auto& dto, const Transaction& transaction) {
    SetId(dto.mutable_before_execution(), transaction.VersionBeforeExecution);
    SetId(dto.mutable_after_execution(), transaction.VersionAfterExecution);
    WriteChanges(dto, transaction);
}

/// `written` is the member's player serialized already, where it is known.
void WriteMember(auto& dto, const GameMember& member, const std::optional<std::string_view>& written = {}) {
    SetId(dto.mutable_id(), member.Id);
    *dto.mutable_attributes() = Gateway::ToDtoConversions::ToDto(member.Attributes);
    if (written) {
        dto.mutable_player()->set_data(std::string(*written));
    } else {
        Serializer::PlayerToBytes(member.Snapshot, *dto.mutable_player()->mutable_data());
    }
}

/// The game's own failures say what went wrong. Those of the machine would tell a client where the server keeps its
/// files, and are no business of the client's.
std::string ClientMessageOf(const std::exception_ptr& failure) {
    const auto* known = ErrorAs<Exception>(failure);
    return known && !ErrorAs<IOException>(failure) ? known->Message()
                                                   : "The server failed to serve the request; nothing was changed.";
}

void WriteError(Dto::Response& response, const std::exception_ptr& failure) {
    response.Clear();
    auto& error = *response.mutable_error();
    const auto* refusal = ErrorAs<ServerException>(failure);
    error.set_code(refusal                                     ? refusal->ErrorCode()
                   : ErrorAs<PlayerNotFoundException>(failure) ? ErrorCodes::PlayerNotFound
                                                               : ErrorCodes::InternalException);
    error.set_message(Serializer::WireText(ClientMessageOf(failure)));
}

/// A request as far as it was worth reading.
struct DecodedRequest {
    Dto::RequestEnvelope Envelope;
    /// Why it is refused unread: the envelope then holds its id only.
    std::string Refusal;
};

/// Throws for a payload that is no request, or that is refused without an id to answer under.
DecodedRequest Decode(ByteView payload, bool isStranger) {
    Dto::ClientToServer message;
    try {
        Serializer::ParseInto(message, payload);
    } catch (const Exception& error) {
        throw Gateway::ProtocolException("The frame carries no request: " + error.Message());
    }
    DecodedRequest decoded;
    if (message.has_request_uncompressed()) {
        decoded.Envelope.Swap(message.mutable_request_uncompressed());
        return decoded;
    }
    if (!message.has_request_compressed()) {
        throw Gateway::ProtocolException("The frame carries no request.");
    }
    const auto& packed = message.request_compressed();
    const int unpackable = isStranger ? RequestLimits::MaxStrangerUnpackedSize : RequestLimits::MaxUnpackedSize;
    if (packed.uncompressed_size() > unpackable) {
        const auto refusal = "The request unpacks to more than " + std::to_string(unpackable) + " bytes.";
        if (packed.request_id().empty()) {
            throw Gateway::ProtocolException(refusal);
        }
        decoded.Envelope.set_request_id(packed.request_id());
        decoded.Refusal = refusal;
        return decoded;
    }
    try {
        Gateway::Decompress(packed, decoded.Envelope);
    } catch (const Exception& error) {
        throw Gateway::ProtocolException("The frame carries no request: " + error.Message());
    }
    return decoded;
}

/// Compresses what would not fit a frame, and throws if it still does not. The envelope is lent to the message while
/// it is written, rather than copied, and is as it was afterwards.
Bytes Encode(Dto::ResponseEnvelope& envelope) {
    Dto::ServerToClient message;
    const auto fits = [&] { return message.ByteSizeLong() <= Gateway::MaxFrameSize; };
    {
        auto& lent = *message.mutable_response_uncompressed();
        lent.Swap(&envelope);
        const ScopeExit giveBack([&] { lent.Swap(&envelope); });
        if (fits()) {
            return Serializer::Write(message);
        }
    }
    *message.mutable_response_compressed() = Gateway::Compress(envelope);
    Ensure::That(fits(), "The answer is too large for a frame.");
    return Serializer::Write(message);
}

class ClientSession {
public:
    explicit ClientSession(GameService& game) : _game(game) {}

    /// A change is kept only together with the answer that tells of it.
    Bytes Answer(ByteView payload) {
        const auto [request, refusal] = Decode(payload, !_player);
        // An id too long to be served under, which may be all that a request of a few KB unpacks to, is not echoed.
        const bool isIdTooLong = request.request_id().size() > RequestLimits::MaxTextSize;
        const auto& answeredId =
            request.request_id().size() <= RequestLimits::MaxTextSize ? request.request_id() : std::string();
        Dto::ResponseEnvelope answer;
        answer.set_request_id(answeredId);
        auto* response = answer.mutable_response();
        try {
            Require(!isIdTooLong, "The request id" + Within(RequestLimits::MaxTextSize));
            Require(!Text::IsBlank(request.request_id()), "A request needs an id.");
            Require(refusal.empty(), refusal);
            Require(request.has_request(), "The request is missing.");
            Bytes encoded;
            _game.Atomically(
                [&] {
                    Dispatch(request.request(), *response->mutable_success());
                    encoded = Encode(answer);
                },
                _player);
            return encoded;
        } catch (const std::exception&) {
            if (request.request().has_auth()) {
                _player = nullptr;
            }
            WriteError(*response, std::current_exception());
            return Encode(answer);
        }
    }

    [[nodiscard]] bool IsLoggedIn() const { return _player != nullptr; }

private:
    void Dispatch(const Dto::Request& request, Dto::Response::Success& answer) {
        using enum Dto::Request::PayloadCase;
        if (!_player && !request.has_auth()) {
            throw ServerException(ErrorCodes::NotAuthenticated, "Log in first.");
        }
        switch (request.payload_case()) {
            case kAuth: return Authenticate(request.auth(), *answer.mutable_auth());
            case kGetPlayer: return GetPlayer(*answer.mutable_get_player());
            case kGetCurrentTime: return GetCurrentTime(*answer.mutable_get_current_time());
            case kGetCatalogParts: return GetParts(request.get_catalog_parts(), *answer.mutable_get_catalog_parts());
            case kExecuteCommand: return Execute(request.execute_command(), *answer.mutable_execute_command());
            case kFindGame: return FindGame(request.find_game(), *answer.mutable_find_game());
            case kSaveGameResult:
                return SaveGameResult(request.save_game_result(), *answer.mutable_get_game_result_for_post_combat());
            default: Require(false, "Unsupported request: " + Gateway::CaseName<Dto::Request>(request.payload_case()));
        }
    }

    /// Whom a login's install token names: a player the store knows, or a new player that it makes.
    struct TokenOwner {
        Option<PlayerId> Known;
        bool IsNew = false;
    };

    /// Of a login without a token, nobody yet.
    TokenOwner OwnerOf(const Dto::Factors& factors) {
        if (!factors.has_install_token()) {
            return {};
        }
        auto& store = _game.Store();
        const auto& token = SmallText(factors.install_token().value(), "The token");
        auto known = store.FindPlayerByInstallToken(token);
        // A token of the store's own form that it does not know is of a new player that was forgotten, or was never
        // issued: either way it makes the new player that it names, as a login without a token makes one, so that the
        // forgotten one comes back as itself. An id that is taken is never handed to another token.
        const bool isNew =
            !known && PlayerStore::IsWellFormedInstallToken(token) && !store.IsStored(PlayerStore::NewPlayerOf(token));
        return {std::move(known), isNew};
    }

    void Authenticate(const Dto::AuthRequest& request, Dto::AuthResponse& answer) {
        _player = nullptr;
        Require(request.ByteSizeLong() <= RequestLimits::MaxLoginSize,
                "The login" + Within(RequestLimits::MaxLoginSize));
        const auto& factors = request.factors();
        auto& store = _game.Store();
        const auto token = factors.has_install_token() ? std::string_view(factors.install_token().value()) : "";
        const auto [known, isNew] = OwnerOf(factors);
        if (const auto invalid = InvalidFactors(factors, known || isNew); invalid.types_size() > 0) {
            *answer.mutable_bad_factors()->mutable_invalid() = invalid;
            answer.mutable_bad_factors()->mutable_expired();
            return;
        }

        const auto attributes = FromClient(
            [&] { return Serializer::ProfileAttributesFromBytes(AsBytes(request.profile_attributes().data())); });
        if (attributes.PushToken) {
            SmallText(attributes.PushToken->DeviceRegistrationToken, "The push token");
        }
        if (attributes.Locale) {
            SmallText(attributes.Locale->Value(), "The locale");
        }
        std::string issued;
        if (!factors.has_install_token()) {
            do {
                issued = PlayerStore::NewInstallToken();
            } while (store.IsStored(PlayerStore::NewPlayerOf(issued)));
        }
        const auto id = known.GetOr([&] { return PlayerStore::NewPlayerOf(isNew ? token : issued); });
        auto login = _game.LogIn(
            id, FromClient([&] { return Gateway::ToModelConversions::ToModel(request.parameters()); }), attributes);
        const auto& result = login.Result;
        // Held from here, so that a failure anywhere before the commit lets go of what the login made of the player,
        // which its other connections share; the refusal then logs this one out again.
        _player = login.Player;
        auto& dto = *answer.mutable_authenticated();
        auto& used = *dto.mutable_used();
        auto& unused = *dto.mutable_unused();
        if (known) {
            used.add_types(Dto::FactorRefs::InstallToken);
        } else if (isNew) {
            _game.KeepInstallToken(id, token);
            used.add_types(Dto::FactorRefs::InstallToken);
        } else {
            _game.KeepInstallToken(id, issued);
            unused.mutable_install_token()->set_value(issued);
        }
        SetId(dto.mutable_id(), id);
        dto.mutable_snapshot()->set_data(std::move(login.PlayerBytes));
        SetId(dto.mutable_snapshot_version(), result.Transaction.VersionAfterExecution);
        auto& transaction = *dto.mutable_transaction();
        transaction.set_version_before_execution(result.Transaction.VersionBeforeExecution.Value());
        transaction.set_version_after_execution(result.Transaction.VersionAfterExecution.Value());
        WriteChanges(transaction, result.Transaction);
    }

    /// There are no accounts here, so nothing but an install token can be valid.
    static Dto::FactorRefs InvalidFactors(const Dto::Factors& factors, bool isTokenTaken) {
        Dto::FactorRefs invalid;
        if (factors.has_install_token() && !isTokenTaken) {
            invalid.add_types(Dto::FactorRefs::InstallToken);
        }
        if (factors.has_google_id_token()) {
            invalid.add_types(Dto::FactorRefs::GoogleIdToken);
        }
        if (factors.has_game_center_auth_data()) {
            invalid.add_types(Dto::FactorRefs::GameCenterAuthData);
        }
        return invalid;
    }

    void GetPlayer(Dto::GetPlayerResponse& answer) const {
        const auto [bytes, version] = _game.WritePlayer(*_player);
        SetId(answer.mutable_version(), version);
        answer.mutable_snapshot()->set_data(*bytes);
    }

    static void GetCurrentTime(Dto::GetCurrentTimeResponse& answer) {
        *answer.mutable_current_time() = Serializer::ToDto(SystemClock().UtcNow());
    }

    /// Each part of the catalog that the client does not hold at the part's version, in the catalog's order, then each
    /// part that it holds and the catalog has no longer, emptied, unless held at the catalog's version: a client cannot
    /// drop a part. Of a part named more than once, the last version named counts, in the place where it was first
    /// named. All at the catalog's version.
    void GetParts(const Dto::GetCatalogPartsRequest& request, Dto::GetCatalogPartsResponse& answer) const {
        Require(request.known_size() <= RequestLimits::MaxKnownCatalogParts,
                "No client holds more than " + std::to_string(RequestLimits::MaxKnownCatalogParts) + " catalog parts.");
        OrderedMap<CatalogPartId, CatalogVersion> held;
        for (const auto& part : request.known()) {
            SmallText(part.id().value(), "A catalog part id");
            held.Set(FromClient([&] { return Gateway::ToModelConversions::ToModel(part.id()); }),
                     Gateway::ToModelConversions::ToModel(part.version()));
        }
        const auto& catalog = _game.Catalog();
        const auto add = [&](const CatalogPartId& id, std::string data) {
            auto& part = *answer.add_parts();
            SetId(part.mutable_id(), id);
            SetId(part.mutable_version(), catalog.Version());
            part.mutable_data()->set_data(std::move(data));
        };
        for (const auto& part : catalog.Parts()) {
            if (const auto* version = held.Find(part.Id()); !version || *version != part.Version()) {
                add(part.Id(), std::string(AsText(Serializer::CatalogToBytes(part))));
            }
            held.Remove(part.Id());
        }
        const auto emptied = std::string(AsText(Serializer::CatalogToBytes(CatalogData::Empty())));
        for (const auto& [id, version] : held) {
            if (version != catalog.Version()) {
                add(id, emptied);
            }
        }
    }

    void Execute(const Dto::ExecuteCommandRequest& request, Dto::ExecuteCommandResponse& answer) const {
        const auto& type = SmallText(request.command().custom().type_full_name(), "The command's type");
        const auto& json = SmallJson(request.command().custom().json(), "The command");
        const auto& transaction = SmallText(request.transactionid(), "The transaction id");
        const auto id = FromClient([&] { return TransactionId(transaction); });
        const auto command = FromClient([&] { return GameModel::ReadCommand(type, json); });
        Require(command && _game.Accepts(type), "Unknown command: " + type);
        const auto done = _game.Execute(*_player, id, *command);
        if (!done.Events.empty()) {
            _game.RequireLoadable(*_player, done);
        }
        WriteTransaction(answer, done);
    }

    void FindGame(const Dto::FindGameRequest& request, Dto::FindGameResponse& answer) const {
        const int number = FromClient(
            [&] { return Gateway::ToModelConversions::ToModel(request.attributes()).GetInt(GameModePath, 0); });
        const auto mode = static_cast<GameMode>(number);
        Require(mode == GameMode::Skirmish || mode == GameMode::Gauntlet,
                "Unknown game mode: " + std::to_string(number));

        const auto game = _game.FindGame(*_player, mode);
        auto& found = *answer.mutable_local_game_found();
        SetId(found.mutable_id(), game.Id);
        SetId(found.mutable_catalog_version(), _game.Catalog().Version());
        *found.mutable_attributes() = Gateway::ToDtoConversions::ToDto(ReadonlyBundle{{GameModePath, number}});
        for (const auto& team : game.Teams) {
            auto& dto = *found.add_teams();
            SetId(dto.mutable_id(), team.Id);
            for (const auto& member : team.Members) {
                auto& entry = *dto.add_members();
                if (member.IsBot) {
                    WriteMember(*entry.mutable_bot(), member);
                } else {
                    WriteMember(*entry.mutable_player(), member);
                }
            }
        }
    }

    /// The uploaded participants are not read: only the stored player counts.
    void SaveGameResult(const Dto::SaveGameResultRequest& request,
                        Dto::GetGameResultForPostCombatResponse& answer) const {
        const auto& type = SmallText(request.statistics_type_name(), "The statistics' type");
        const auto& json = SmallJson(request.statistics_json(), "The statistics");
        auto statistics = FromClient([&] { return GameModel::ReadGameStatistics(type, json); });
        Require(statistics != nullptr, "Unknown game statistics: " + type);
        const auto id = FromClient([&] { return Gateway::ToModelConversions::ToModel(request.game_id()); });
        SmallText(id.Value(), "The game id");

        const auto result = _game.FinishGame(*_player, id, std::move(statistics));
        if (!result.Transaction.Events.empty()) {
            _game.RequireLoadable(*_player, result.Transaction);
        }
        WriteTransaction(answer, result.Transaction);
        auto& dto = *answer.mutable_results()->add_participants();
        SetId(dto.mutable_player_id(), _player->PlayerId());
        Serializer::PlayerToBytes(result.Snapshot, *dto.mutable_player_snapshot()->mutable_data());
        *dto.mutable_player_scoreline()->mutable_data() =
            Gateway::ToDtoConversions::ToDto(result.Scoreline.GetOrElse({}).Data);
    }

    GameService& _game;
    PlayerHandle _player;
};

}  // namespace

FrameHandler OpenClientSession(GameService& game) {
    const auto session = std::make_shared<ClientSession>(game);
    return {[session](ByteView payload) { return session->Answer(payload); },
            [session] { return session->IsLoggedIn(); }};
}

}  // namespace Korvath::Server
