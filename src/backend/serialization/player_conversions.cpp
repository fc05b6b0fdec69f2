/*
 * Converts a player snapshot to its protobuf message and back, part by part. Writing goes through
 * WithMessage, which builds the whole message in an arena and lets a callback serialize or measure
 * it. Reading parses into an arena and builds the snapshot from there, with REQUIRED turning a
 * missing sub-message into a FormatException. The two directions mirror each other, so a field
 * added to a ToDto needs its counterpart in the matching ToModel. The overloads for the parts
 * stand above the ones that call them, since a call sees only what is declared before it.
 */
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "backend/serialization/conversions.h"
#include "platform/overloaded.h"
#include "proto/domain/player.pb.h"

namespace Korvath::Backend::Serializer {

// Stands in the message for no known migration, so it must never be the id of a real one.
static constexpr int NoMigration = -1;

namespace ToDtoConversions {

static void ToDto(const ExperimentsSnapshot& experiments, Dto::Experiments& dto) {
    for (const auto& [id, group] : experiments.Experiments) {
        auto& entry = *dto.add_entries();
        SetId(entry.mutable_id(), id);
        entry.set_group(ToDto(group));
    }
}

// Locale and last login are written only when set. Reading checks the presence of the last login,
// but hands the locale's text to ToLocale unchecked, so that function decides what an unset text
// means.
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
    // Written even when there are no items, since reading requires it.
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
    // Money is keyed by currency and source together, so one currency held from two sources gives
    // two entries with the same currency id.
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
    // A missing value is written as -1 rather than left out, because an absent number would read
    // as 0, and ToModel takes 0 for a migration id.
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
    // WireText replaces whatever is not UTF-8, so the salt and the hashes come back unchanged only
    // if they are valid text.
    dto.set_salt(WireText(info.Salt));
    for (const auto& hash : info.Hashes) {
        dto.add_hashes(WireText(hash));
    }
}

static void ToDto(const PlayerSnapshot& player, Dto::Player& dto) {
    // Each mutable_ call marks its part as present even when the conversion adds nothing to it. An
    // empty wallet is thus still written, and reading, which requires a wallet, accepts it.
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

// The attributes are not required: a profile without them is converted from an empty attributes
// message.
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

// Initialized by position, so the order here must follow the fields of ItemSnapshot.
static ItemSnapshot ToModel(const Dto::Item& dto) {
    return {ToModel(REQUIRED(dto, id)), ToModel(REQUIRED(dto, blueprint_id)), ToModel(REQUIRED(dto, created_at)),
            ToModel(dto.attributes(), nullptr)};
}

static StackableItemAmount ToModel(const Dto::StackableItemEntry& dto) {
    return StackableItemAmount::Held(ToModel(REQUIRED(dto, id)), dto.amount());
}

// The lambdas choose the overload: ToModel alone names a set of functions, from which ToVector
// could not deduce its parameter. One entry that lacks a required field throws and so fails the
// whole inventory.
static InventorySnapshot ToModel(const Dto::Inventory& dto) {
    return {ToModel(REQUIRED(dto, last_registered_item_id)),
            ToVector(dto.items(), [](const Dto::Item& item) { return ToModel(item); }),
            ToVector(dto.stackable_items(), [](const Dto::StackableItemEntry& entry) { return ToModel(entry); })};
}

static WalletSnapshot ToModel(const Dto::Wallet& dto) {
    WalletSnapshot wallet;
    for (const auto& entry : dto.entries()) {
        // The key takes the source first, then the currency. Only the currency is checked for
        // presence; a source or amount left out reads as its default.
        wallet.Money.Add({GetCurrencySource(entry.source()), ToModel(REQUIRED(entry, currency))}, entry.amount());
    }
    return wallet;
}

// The message holds no offset for the two times, so the one a time had before writing can't be
// restored.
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
    // Only -1 becomes None: a stored 0 gives migration 0, and a stored 7 gives migration 7.
    const int lastKnown = dto.last_known_migration_on_profile_create();
    return {lastKnown == NoMigration ? None : Some(MigrationId(lastKnown)),
            ToVector(dto.entries(), [](const Dto::Migrations::Entry& entry) {
                return AppliedMigration{entry.id(), ToModel(REQUIRED(entry, processed_at))};
            })};
}

static PlayerProtectedPersonalDataInfo ToModel(const Dto::ProtectedPersonalDataInfo& dto) {
    return {{ToModel(REQUIRED(dto, protected_at))}, dto.salt(), {dto.hashes().begin(), dto.hashes().end()}};
}

// Profile, inventory, wallet and schedule must be present, while absent experiments and push
// tokens read as empty. Migrations need their own check: converting an absent message would yield
// 0 as the last known migration, which counts as a real id, so a default snapshot takes its place.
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
    // Declared before the arena so that it outlives it. What the callback returns must not point
    // into the message, since arena and block are gone once this function returns.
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

// Replaces what the caller's string held, so that repeated calls can reuse its buffer. The string
// is cleared only after the conversion, so an exception thrown there leaves it as it was.
void PlayerToBytes(const PlayerSnapshot& player, std::string& output) {
    WithMessage(player, [&](const Dto::Player& dto) {
        output.clear();
        dto.AppendToString(&output);
    });
}

// Converts the whole player just to measure it; calling this right before PlayerToBytes does that
// work twice.
std::size_t PlayerSize(const PlayerSnapshot& player) {
    return WithMessage(player, [](const Dto::Player& dto) { return dto.ByteSizeLong(); });
}

// Parse returns a reference into the arena, which must therefore live until the snapshot is built.
// Empty bytes parse without an error and then fail on the profile, the first required part.
PlayerSnapshot PlayerFromBytes(ByteView bytes) {
    google::protobuf::Arena arena;
    return ToModel(Parse<Dto::Player>(arena, bytes));
}

}  // namespace Korvath::Backend::Serializer
