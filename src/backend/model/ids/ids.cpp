/*
 * Normalises and checks the text of ids, makes random ones, and turns id-related enums into text.
 * `StringId` sends its text through `IdText` on construction, so the blank check and the letter
 * case are settled there once for the types derived from it.
 */
#include "backend/model/ids/ids.h"

#include "backend/common/ensure.h"
#include "platform/guid.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

// Keeps the leading white space: the view runs from the start of the text to the end of the
// trimmed part, so "  ab  " gives "  ab". This relies on `Trim` returning a view into the same
// text.
std::string_view TrimEnd(std::string_view text) {
    const auto trimmed = Text::Trim(text);
    return trimmed.empty() ? trimmed : std::string_view(text.data(), trimmed.data() + trimmed.size());
}

}  // namespace

std::string Detail::IdText(std::string_view text, LetterCase letterCase, std::string_view argName) {
    // Every request reads a few ids, so the text is copied once, as it is kept.
    if (Text::IsBlank(text)) {
        (void)Ensure::NotBlank(text, argName);
    }
    return letterCase == LetterCase::Lower ? Text::ToLower(text) : std::string(text);
}

PlayerId::PlayerId(std::string_view id) : StringId(TrimEnd(id), LetterCase::Keep) {}

GameId GameId::Generate() {
    return GameId(Guid::NewGuid().ToDigits());
}

RequestId RequestId::Generate() {
    return RequestId(Guid::NewGuid().ToDigits());
}

TransactionId TransactionId::Generate() {
    return TransactionId(Guid::NewGuid().ToDigits());
}

LootBoxInstanceId LootBoxInstanceId::ValueOf(int value) {
    Ensure::That(value >= 0, "Loot box ID can't be less then zero.");
    return LootBoxInstanceId(value);
}

PlayerDataVersion PlayerDataVersion::Next() const {
    // The protected version is also the largest int, so this check keeps the addition below from
    // overflowing.
    if (*this == ProtectedPersonalData) {
        throw OverflowException("The player data has its last version.");
    }
    return PlayerDataVersion(Value() + 1);
}

std::string ToString(ExperimentGroup group) {
    const int number = static_cast<int>(group);
    if (group >= ExperimentGroup::A && group <= ExperimentGroup::Z) {
        // `None` is 0 and `A` is 1, hence the minus one: `C` is 3 and gives 'A' + 2, which is "C".
        return {static_cast<char>('A' + number - 1)};
    }
    return group == ExperimentGroup::None ? "None" : std::to_string(number);
}

std::string ToString(PushTokenType type) {
    return type == PushTokenType::Firebase ? "Firebase" : std::to_string(static_cast<int>(type));
}

std::string PushTokenId::ToString() const {
    return Backend::ToString(PushServiceType) + ":" + DeviceRegistrationToken;
}

}  // namespace Korvath::Backend
