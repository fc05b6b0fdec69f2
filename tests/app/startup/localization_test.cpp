/*
 * Checks which language the game picks and what its text lookups return. The fixture pushes the
 * resource service and then the localization service onto a kernel, so lookups run against the
 * game's own tables with a chosen device language. The player's choice lives in the preference
 * store, which is why a second mount after an engine restart can still find it. The last test uses
 * neither kernel nor engine and reads the JSON tables straight from the asset root.
 */
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "app/app_types.h"
#include "app/content/localization_service.h"
#include "app/content/resource_service.h"
#include "engine/application.h"
#include "engine/asset_root.h"
#include "engine/preference_store.h"
#include "engine/scene/assets.h"
#include "engine/support/test_engine.h"

namespace Korvath::App {
namespace {

using namespace testing;

/// The game's own language tables, as the fixture mounts them.
class LocalizationTest : public Test, public Testing::TestEngine {
protected:
    // Runs before the base destructors, so the services are disposed of while the engine they use
    // still exists.
    ~LocalizationTest() override { Unmount(); }

    LocalizationService& Mount(const std::string& deviceLanguage) {
        RegisterAppTypes();
        Engine::App().SystemLanguage = deviceLanguage;
        auto service = Engine::Assets().Load<LocalizationService>("app/localization");
        Await(_kernel->Push(std::make_shared<ResourceService>(), {}));
        Await(_kernel->Push(service, {}));
        return *service;
    }

    // The disposed kernel is replaced by a new one, so that a test can mount again and the
    // destructor's own call finds a kernel to dispose of.
    void Unmount() {
        _kernel->Dispose();
        _kernel = std::make_shared<Kernel>();
    }

private:
    std::shared_ptr<Kernel> _kernel = std::make_shared<Kernel>();
};

TEST_F(LocalizationTest, TheLanguageIsThePlayersChoiceElseRussianOnARussianDeviceElseEnglish) {
    RegisterAppTypes();
    struct Case {
        std::string Device;
        std::string Chosen;
        std::string Language;
    };
    for (const auto& [device, chosen, language] :
         {Case{"de", "", "en"}, Case{"ru", "", "ru"}, Case{"ru", "en", "en"}}) {
        Engine::App().SystemLanguage = device;
        // Written in each round, because the rounds share one store and an earlier choice would
        // otherwise carry over.
        Engine::Preferences().SetString(LocalizationService::CachedLanguageTagKey, chosen);
        EXPECT_EQ(LocalizationService::GetLanguageTag(), language) << device << " " << chosen;
    }
}

TEST_F(LocalizationTest, AMissingOrBrokenTextComesBackAsItsKeyAndIsLogged) {
    const auto& texts = Mount("ru");
    EXPECT_EQ(texts.Get("common/connecting"), "Соединение…");
    EXPECT_EQ(texts.Get("common/level", std::vector<Text::FormatArgument>{5}), "Уровень 5");

    EXPECT_EQ(texts.Get("no/such/text"), "##no/such/text##");
    EXPECT_THAT(Logged.Texts(Engine::LogType::Warning),
                ElementsAre("[LocalizationService] Invalid localization format: Localization for key 'no/such/text' "
                            "not found in localization database"));
    // A missing key is logged as a warning, but a text that can't be formatted as an error, so the
    // two are looked for at different levels.
    EXPECT_EQ(texts.Get("common/experience", std::vector<Text::FormatArgument>{5}), "##common/experience##")
        << "it has two places and is given one value";
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("Invalid localization format")));
}

TEST_F(LocalizationTest, AChosenLanguageIsSignalledAndKeptForTheNextRun) {
    auto& texts = Mount("ru");
    int signals = 0;
    const auto subscription = texts.Subscribe([&] { ++signals; });
    texts.ChangeLanguage("en");
    // Steps the engine until the signal has come, rather than expecting it as soon as
    // ChangeLanguage returns.
    StepUntil([&] { return signals; }, Eq(1));
    EXPECT_EQ(texts.Get("common/connecting"), "Connecting…");

    Unmount();
    Restart();
    // The device is Russian again, so the English text can only come from the choice kept in the
    // preferences.
    EXPECT_EQ(Mount("ru").Get("common/connecting"), "Connecting…");
}

TEST(LanguageTables, NameThePerkOneWayInEachLanguage) {
    struct Case {
        const char* Language;
        std::vector<std::string> OtherWords;
    };
    // HasSubstr heeds case, hence the spellings in several cases. A stem such as "умени" also
    // finds its longer forms.
    const std::vector<Case> cases{
        {"ru", {"навык", "Навык", "НАВЫК", "умени", "Умени", "УМЕНИ"}},
        {"en", {"skill", "Skill", "SKILL", "talent", "Talent"}},
    };
    for (const auto& [language, others] : cases) {
        std::ifstream file(Engine::DefaultAssetRoot() / "streaming/languages" /
                           fmt::format("{}.hashCode=1.json", language));
        // Must stop the test: a file that didn't open would leave an empty table, in which no
        // unwanted word is found, and the checks below would pass.
        ASSERT_TRUE(file) << language;
        std::stringstream table;
        table << file.rdbuf();
        for (const auto& word : others) {
            EXPECT_THAT(table.str(), Not(HasSubstr(word))) << language;
        }
    }
}

}  // namespace
}  // namespace Korvath::App
