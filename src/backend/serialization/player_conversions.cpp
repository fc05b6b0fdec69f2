#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "backend/serialization/conversions.h"
#include "platform/overloaded.h"
#include "proto/domain/player.pb.h"

namespace Korvath::Backend::Serializer {

static constexpr int NoMigration = -1;

namespace ToDtoConversions {

static void ToDto(const ExperimentsSnapshot& experiments, Dto::Experiments& dto) {
    for (const auto& [id, group] : experiments.Experiments) {
        auto& entry = *dto.add_entries();
        SetId(entry.mutable_id(), id);
        entry.set_group(ToDto(group));
    }
}

static void ToDto(const ProfileSnapshot& profile, Dto::Profile& dto) {
    dto.set_name(WireText(profile.Name));
    *dto.mutable_registered_at() = ToDto(profile.RegisteredAt);
    ToDto(profile.Attributes, nullptr, *dto.mutable_attributes());
    SetId(dto.mutable_last_used_catalog(), profile.LastUsedCatalog);
    if (profile.Locale) {
        dto.set_locale(WireText(profile.Locale->Value()));
    }
    if (profile.LastLogin) {
        *dto.mutable_last_login() = ToDto(*profile.LastLogin);
    }
}

static void ToDto(const InventorySnapshot& inventory, Dto::Inventory& dto) {
    SetId(dto.mutable_last_registered_item_id(), inventory.LastRegisteredItemId);
    for (const auto& item : inventory.Items) {
        auto& entry = *dto.add_items();
        SetId(entry.mutable_id(), item.Id);
        SetId(entry.mutable_blueprint_id(), item.BlueprintId);
        *entry.mutable_created_at() = ToDto(item.CreatedAt);
        ToDto(item.Attributes, nullptr, *entry.mutable_attributes());
    }
    for (const auto& stack : inventory.StackableItems) {
        auto& entry = *dto.add_stackable_items();
        SetId(entry.mutable_id(), stack.Id);
        entry.set_amount(stack.Amount);
    }
}

static void ToDto(const WalletSnapshot& wallet, Dto::Wallet& dto) {
    for (const auto& [key, amount] : wallet.Money) {
        auto& entry = *dto.add_entries();
        entry.set_amount(amount);
        SetId(entry.mutable_currency(), key.Currency);
        entry.set_source(key.Source.Value());
    }
}

static void ToDto(const ScheduleSnapshot& schedule, Dto::Schedule& dto) {
    for (const auto& task : schedule.Tasks) {
        auto& entry = *dto.add_tasks();
        SetId(entry.mutable_id(), task.Id);
        ToDto(task.Parameters, nullptr, *entry.mutable_parameters());
        *entry.mutable_created_at() = ToDto(task.CreatedAt);
        *entry.mutable_execute_at() = ToDto(task.ExecuteAt);
        entry.set_executeinbackground(task.ExecuteInBackground);
    }
}

static void ToDto(const PushTokenStorageSnapshot& storage, Dto::PushTokenStorage& dto) {
    for (const auto& token : storage.Tokens) {
        ToDto(token.Id, *dto.add_tokens()->mutable_id());
    }
}

static void ToDto(const ProfileMigrationsSnapshot& migrations, Dto::Migrations& dto) {
    dto.set_last_known_migration_on_profile_create(
        migrations.LastKnownMigrationOnProfileCreate.GetOrElse(NoMigration).Value());
    for (const auto& migration : migrations.AppliedMigrations) {
        auto& entry = *dto.add_entries();
        entry.set_id(migration.Id.Value());
        *entry.mutable_processed_at() = ToDto(migration.ProcessedAt);
    }
}

static void ToDto(const PlayerProtectedPersonalDataInfo& info, Dto::ProtectedPersonalDataInfo& dto) {
    *dto.mutable_protected_at() = ToDto(info.ProtectedAt);
    dto.set_salt(WireText(info.Salt));
    for (const auto& hash : info.Hashes) {
        dto.add_hashes(WireText(hash));
    }
}

static void ToDto(const PlayerSnapshot& player, Dto::Player& dto) {
    ToDto(player.Experiments, *dto.mutable_experiments());
    ToDto(player.Profile, *dto.mutable_profile());
    ToDto(player.Inventory, *dto.mutable_inventory());
    ToDto(player.Wallet, *dto.mutable_wallet());
    ToDto(player.Schedule, *dto.mutable_schedule());
    ToDto(player.PushTokenStorage, *dto.mutable_push_token_storage());
    ToDto(player.Migrations, *dto.mutable_migrations());
    if (player.ProtectedPersonalDataInfo) {
        ToDto(*player.ProtectedPersonalDataInfo, *dto.mutable_protectedpersonaldatainfo());
    }
}

}  // namespace ToDtoConversions

namespace ToModelConversions {

static ExperimentsSnapshot ToModel(const Dto::Experiments& dto) {
    ExperimentsSnapshot experiments;
    for (const auto& entry : dto.entries()) {
        experiments.Experiments.Add(ToModel(REQUIRED(entry, id)), ToModel(entry.group()));
    }
    return experiments;
}

static ProfileSnapshot ToModel(const Dto::Profile& dto) {
    return {
        .Name = dto.name(),
        .Locale = ToLocale(dto.locale()),
        .LastLogin = dto.has_last_login() ? Some(ToModel(dto.last_login())) : None,
        .RegisteredAt = {ToModel(REQUIRED(dto, registered_at))},
        .LastUsedCatalog = ToModel(REQUIRED(dto, last_used_catalog)),
        .Attributes = ToModel(dto.attributes(), nullptr),
    };
}

static ItemSnapshot ToModel(const Dto::Item& dto) {
    return {ToModel(REQUIRED(dto, id)), ToModel(REQUIRED(dto, blueprint_id)), ToModel(REQUIRED(dto, created_at)),
            ToModel(dto.attributes(), nullptr)};
}

static StackableItemAmount ToModel(const Dto::StackableItemEntry& dto) {
    return StackableItemAmount::Held(ToModel(REQUIRED(dto, id)), dto.amount());
}

static InventorySnapshot ToModel(const Dto::Inventory& dto) {
    return {ToModel(REQUIRED(dto, last_registered_item_id)),
            ToVector(dto.items(), [](const Dto::Item& item) { return ToModel(item); }),
            ToVector(dto.stackable_items(), [](const Dto::StackableItemEntry& entry) { return ToModel(entry); })};
}

static WalletSnapshot ToModel(const Dto::Wallet& dto) {
    WalletSnapshot wallet;
    for (const auto& entry : dto.entries()) {
        wallet.Money.Add({GetCurrencySource(entry.source()), ToModel(REQUIRED(entry, currency))}, entry.amount());
    }
    return wallet;
}

static ScheduleSnapshot ToModel(const Dto::Schedule& dto) {
    return {ToVector(dto.tasks(), [](const Dto::Schedule::Task& task) {
        return ScheduledTask{ToModel(REQUIRED(task, id)), ToModel(task.parameters(), nullptr),
                             DateTimeOffset{ToModel(REQUIRED(task, created_at))},
                             DateTimeOffset{ToModel(REQUIRED(task, execute_at))}, task.executeinbackground()};
    })};
}

static PushTokenStorageSnapshot ToModel(const Dto::PushTokenStorage& dto) {
    return {ToVector(dto.tokens(), [](const auto& token) { return PushToken{ToModel(REQUIRED(token, id))}; })};
}

static ProfileMigrationsSnapshot ToModel(const Dto::Migrations& dto) {
    const int lastKnown = dto.last_known_migration_on_profile_create();
    return {lastKnown == NoMigration ? None : Some(MigrationId(lastKnown)),
            ToVector(dto.entries(), [](const Dto::Migrations::Entry& entry) {
                return AppliedMigration{entry.id(), ToModel(REQUIRED(entry, processed_at))};
            })};
}

static PlayerProtectedPersonalDataInfo ToModel(const Dto::ProtectedPersonalDataInfo& dto) {
    return {{ToModel(REQUIRED(dto, protected_at))}, dto.salt(), {dto.hashes().begin(), dto.hashes().end()}};
}

static PlayerSnapshot ToModel(const Dto::Player& dto) {
    return {
        .Experiments = ToModel(dto.experiments()),
        .Profile = ToModel(REQUIRED(dto, profile)),
        .Inventory = ToModel(REQUIRED(dto, inventory)),
        .Wallet = ToModel(REQUIRED(dto, wallet)),
        .Schedule = ToModel(REQUIRED(dto, schedule)),
        .PushTokenStorage = ToModel(dto.push_token_storage()),
        .Migrations = dto.has_migrations() ? ToModel(dto.migrations()) : ProfileMigrationsSnapshot(),
        .ProtectedPersonalDataInfo =
            dto.has_protectedpersonaldatainfo() ? Some(ToModel(dto.protectedpersonaldatainfo())) : None,
    };
}

}  // namespace ToModelConversions

namespace {

/// A player's messages all come from one arena, instead of one allocation each.
template <typename Use>
auto WithMessage(const PlayerSnapshot& player, Use use) {
    alignas(std::max_align_t) char firstBlock[8192];
    google::protobuf::Arena arena(FirstBlock(firstBlock));
    auto& dto = *google::protobuf::Arena::CreateMessage<Dto::Player>(&arena);
    ToDto(player, dto);
    return use(dto);
}

}  // namespace

Bytes PlayerToBytes(const PlayerSnapshot& player) {
    return WithMessage(player, [](const Dto::Player& dto) { return Write(dto); });
}

void PlayerToBytes(const PlayerSnapshot& player, std::string& output) {
    WithMessage(player, [&](const Dto::Player& dto) {
        output.clear();
        dto.AppendToString(&output);
    });
}

std::size_t PlayerSize(const PlayerSnapshot& player) {
    return WithMessage(player, [](const Dto::Player& dto) { return dto.ByteSizeLong(); });
}

namespace {

/// A player's message that holds one part alone.
template <typename Use>
auto WithPart(const PlayerSnapshot& player, PlayerPart part, Use use) {
    alignas(std::max_align_t) char firstBlock[8192];
    google::protobuf::Arena arena(FirstBlock(firstBlock));
    auto& dto = *google::protobuf::Arena::CreateMessage<Dto::Player>(&arena);
    switch (part) {
        case PlayerPart::Experiments: ToDto(player.Experiments, *dto.mutable_experiments()); break;
        case PlayerPart::Profile: ToDto(player.Profile, *dto.mutable_profile()); break;
        case PlayerPart::Inventory: ToDto(player.Inventory, *dto.mutable_inventory()); break;
        case PlayerPart::Wallet: ToDto(player.Wallet, *dto.mutable_wallet()); break;
        case PlayerPart::Schedule: ToDto(player.Schedule, *dto.mutable_schedule()); break;
        case PlayerPart::PushTokens: ToDto(player.PushTokenStorage, *dto.mutable_push_token_storage()); break;
        case PlayerPart::Migrations: ToDto(player.Migrations, *dto.mutable_migrations()); break;
        case PlayerPart::ProtectedData:
            if (player.ProtectedPersonalDataInfo) {
                ToDto(*player.ProtectedPersonalDataInfo, *dto.mutable_protectedpersonaldatainfo());
            }
            break;
    }
    return use(dto);
}

}  // namespace

std::size_t PlayerPartSize(const PlayerSnapshot& player, PlayerPart part) {
    return WithPart(player, part, [](const Dto::Player& dto) { return dto.ByteSizeLong(); });
}

void AppendPlayerPart(const PlayerSnapshot& player, PlayerPart part, std::string& output) {
    WithPart(player, part, [&](const Dto::Player& dto) { dto.AppendToString(&output); });
}

namespace {

using google::protobuf::internal::WireFormatLite;

// What the inventory's messages take once written, counted as `ToDto` fills them and without filling them. Their
// fields' numbers are all below 16, so each tag is one byte.

/// A field of a message or of bytes, which is written whenever it is set, even empty.
std::size_t SetField(std::size_t inner) {
    return 1 + WireFormatLite::LengthDelimitedSize(inner);
}

std::size_t SetTextField(std::string_view text) {
    return SetField(WireText(text).size());
}

/// A plain field, which is left out where it holds its default.
std::size_t PlainField(std::string_view text) {
    const auto size = WireText(text).size();
    return size == 0 ? 0 : SetField(size);
}

std::size_t PlainField(int number) {
    return number == 0 ? 0 : 1 + WireFormatLite::Int32Size(number);
}

template <typename TId>
std::size_t IdField(const TId& id) {
    return SetField(PlainField(id.Value()));
}

template <typename T, typename Weigh>
std::size_t PackedField(const std::vector<T>& values, Weigh weigh) {
    std::size_t size = 0;
    for (const auto& value : values) {
        size += weigh(value);
    }
    return values.empty() ? 0 : SetField(size);
}

std::size_t ValueSize(const BundleValue& value) {
    const auto number = [](std::int64_t each) { return WireFormatLite::Int64Size(each); };
    const auto span = [](TimeSpan each) { return SetField(ToDto(each).ByteSizeLong()); };
    return std::visit(
        Overloaded{
            [&](int each) { return 1 + number(each); },
            [&](std::int64_t each) { return 1 + number(each); },
            [](double) -> std::size_t { return 1 + WireFormatLite::kDoubleSize; },
            [](bool) -> std::size_t { return 1 + WireFormatLite::kBoolSize; },
            [](const std::string& text) { return SetTextField(text); },
            [&](TimeSpan each) { return span(each); },
            [&](DateTimeOffset time) { return 1 + number(time.Utc().Ticks); },
            [](const Bytes& bytes) { return SetField(bytes.size()); },
            [&](const std::vector<int>& numbers) { return SetField(PackedField(numbers, number)); },
            [&](const std::vector<std::int64_t>& numbers) { return SetField(PackedField(numbers, number)); },
            [](const std::vector<double>& numbers) {
                return SetField(PackedField(numbers, [](double) { return WireFormatLite::kDoubleSize; }));
            },
            [](const std::vector<bool>& flags) {
                return SetField(PackedField(flags, [](bool) { return WireFormatLite::kBoolSize; }));
            },
            [](const std::vector<std::string>& texts) {
                std::size_t size = 0;
                for (const auto& text : texts) {
                    size += SetTextField(text);
                }
                return SetField(size);
            },
            [&](const std::vector<TimeSpan>& spans) {
                std::size_t size = 0;
                for (const auto each : spans) {
                    size += span(each);
                }
                return SetField(size);
            },
        },
        value.AsObject());
}

std::size_t BundleSize(const ReadonlyBundle& bundle) {
    std::size_t size = 0;
    for (const auto& [path, value] : bundle) {
        size += SetField(SetField(ValueSize(value)) + SetTextField(path.Value()));
    }
    return size;
}

}  // namespace

std::size_t InventorySize(const InventorySnapshot& inventory) {
    auto size = IdField(inventory.LastRegisteredItemId);
    for (const auto& item : inventory.Items) {
        size += SetField(IdField(item.Id) + IdField(item.BlueprintId) + SetField(ToDto(item.CreatedAt).ByteSizeLong()) +
                         SetField(BundleSize(item.Attributes)));
    }
    for (const auto& stack : inventory.StackableItems) {
        size += SetField(IdField(stack.Id) + PlainField(stack.Amount));
    }
    return SetField(size);
}

std::size_t PlayerSizeWithPushToken(ByteView player, const PushTokenId& token) {
    using google::protobuf::internal::WireFormatLite;
    using google::protobuf::io::CodedOutputStream;
    Dto::PushTokenStorage alone;
    ToDto(token, *alone.add_tokens()->mutable_id());
    const auto entry = alone.ByteSizeLong();
    // A message's size is the sum of its fields', and the token goes last among the tokens, so only the length of the
    // tokens' field changes beside the entry itself.
    const auto fail = [] { return FormatException("The bytes are not a valid Player message."); };
    google::protobuf::io::CodedInputStream input(player.data(), static_cast<int>(player.size()));
    for (auto tag = input.ReadTag(); tag != 0; tag = input.ReadTag()) {
        if (tag == WireFormatLite::MakeTag(Dto::Player::kPushTokenStorageFieldNumber,
                                           WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) {
            std::uint32_t length = 0;
            if (!input.ReadVarint32(&length) || length > player.size() - input.CurrentPosition()) {
                throw fail();
            }
            return player.size() + entry + CodedOutputStream::VarintSize64(length + entry) -
                   CodedOutputStream::VarintSize64(length);
        }
        if (!WireFormatLite::SkipField(&input, tag)) {
            throw fail();
        }
    }
    if (input.CurrentPosition() != static_cast<int>(player.size())) {
        throw fail();
    }
    return player.size() +
           CodedOutputStream::VarintSize32(WireFormatLite::MakeTag(Dto::Player::kPushTokenStorageFieldNumber,
                                                                   WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) +
           CodedOutputStream::VarintSize64(entry) + entry;
}

PlayerSnapshot PlayerFromBytes(ByteView bytes) {
    google::protobuf::Arena arena;
    return ToModel(Parse<Dto::Player>(arena, bytes));
}

std::array<std::size_t, PlayerParts> PlayerPartSizes(ByteView player) {
    using google::protobuf::internal::WireFormatLite;
    static constexpr std::array<std::pair<int, PlayerPart>, PlayerParts> parts{{
        {Dto::Player::kExperimentsFieldNumber, PlayerPart::Experiments},
        {Dto::Player::kProfileFieldNumber, PlayerPart::Profile},
        {Dto::Player::kInventoryFieldNumber, PlayerPart::Inventory},
        {Dto::Player::kWalletFieldNumber, PlayerPart::Wallet},
        {Dto::Player::kScheduleFieldNumber, PlayerPart::Schedule},
        {Dto::Player::kPushTokenStorageFieldNumber, PlayerPart::PushTokens},
        {Dto::Player::kMigrationsFieldNumber, PlayerPart::Migrations},
        {Dto::Player::kProtectedPersonalDataInfoFieldNumber, PlayerPart::ProtectedData},
    }};
    const auto fail = [] { return FormatException("The bytes are not a valid Player message."); };
    std::array<std::size_t, PlayerParts> sizes{};
    google::protobuf::io::CodedInputStream input(player.data(), static_cast<int>(player.size()));
    for (int start = input.CurrentPosition(); const auto tag = input.ReadTag(); start = input.CurrentPosition()) {
        const auto part = std::ranges::find(parts, static_cast<int>(WireFormatLite::GetTagFieldNumber(tag)),
                                            &std::pair<int, PlayerPart>::first);
        if (part == parts.end() || !WireFormatLite::SkipField(&input, tag)) {
            throw fail();
        }
        sizes[static_cast<std::size_t>(part->second)] += static_cast<std::size_t>(input.CurrentPosition() - start);
    }
    if (input.CurrentPosition() != static_cast<int>(player.size())) {
        throw fail();
    }
    return sizes;
}

}  // namespace Korvath::Backend::Serializer
