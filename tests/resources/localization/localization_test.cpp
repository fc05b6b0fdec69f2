#include <gmock/gmock.h>

#include "common/support/zip_writer.h"
#include "engine/application.h"
#include "engine/scene/support/scene_test.h"
#include "resources/cache/file_cache.h"
#include "resources/localization/language_provider.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

class Languages : public Testing::SceneTest {
protected:
    Languages() {
        Testing::WriteZip(DataFolder / "game.apk",
                          {{"assets/customloadablecontents/localizationManifest.hashCode=1", R"({
                               "en": {"Language": "en", "DownloadUrl": "/tables/en.json", "md5": "x", "HashCode": 5},
                               "ru": {"language": "ru", "DownloadUrl": "ftp://other/ru 1", "HashCode": "5", "MD5": "x"},
                               "de": {"Language": "de", "versionCode": "6"}})"},
                           {"assets/customloadablecontents/twice.hashCode=2",
                            R"({"en": {"Language": "en"}, "EN": {"Language": " EN"}})"},
                           {"assets/languages/en.hashCode=5",
                            "\xEF\xBB\xBF"
                            R"({"play": "Play", "quit": "Quit"})"},
                           {"assets/languages/ru.hashCode=5", R"({"play": "Играть"})"},
                           {"assets/languages/de.hashCode=5", "\xFF\xFE{\0\"\0a\0\"\0:\0\"\0\xE4\0\"\0}\0"s}});
        Engine::App().StreamingAssetsPath = "jar:file://" + (DataFolder / "game.apk!/assets").string();
        const auto cache = std::make_shared<FileCache>(Engine::App().StreamingAssetsPath,
                                                       Engine::ThreadPriority::Normal, FileCacheMode::ReadOnly);
        cache->Initialize(true);
        System.Bind(
            std::make_shared<ExternalResourceProvider>(nullptr, cache, std::make_shared<FileCacheFileInfoProvider>()));
        External(System).Mode = LoadMode::Offline;
        Tables = std::make_shared<ResourceSystemLanguageProvider>(System, ManifestCreator, TableCreator);
        Texts.LanguageProvider = Tables;
        EXPECT_EQ(ErrorOf([&](auto done) { Tables->Initialize("https://cdn.test:8080/loc/m.json?hashCode=1", done); }),
                  "");
    }

    /// Runs an operation that takes a callback; the message of its error, or an empty text.
    template <typename Operation>
    std::string ErrorOf(Operation operation) {
        const Testing::Answers<> answers;
        operation(answers.Callback());
        const auto answer = answers.Wait(0, [this] { Step(); });
        return answer.Success() ? "" : MessageOf(answer.Error());
    }

    std::shared_ptr<IResourceCreator> ManifestCreator = std::make_shared<JSONResourceCreator<LocalizationManifest>>();
    std::shared_ptr<IResourceCreator> TableCreator = std::make_shared<JSONResourceCreator<LocalizationTable>>();
    ResourceSystem System{20};
    std::shared_ptr<ResourceSystemLanguageProvider> Tables;
    LocalizationProvider Texts;
};

TEST_F(Languages, LoadOfflineFromThePackageAndFallBackToTheDefault) {
    EXPECT_EQ(ErrorOf([&](auto done) { Texts.Initialize(" RU ", "en", done); }), "");

    EXPECT_EQ(Texts.GetLocalization("play"), "Играть");
    EXPECT_EQ(Texts.GetLocalization("quit"), "Quit");
    EXPECT_EQ(Texts.GetLocalization("none"), "none");
    EXPECT_THROW((void)Texts.GetLocalization("none", true), Exception);
    EXPECT_EQ(ErrorOf([&](auto done) { Texts.SetLanguage("Fr", done); }),
              "Language with key 'Fr' doesn't exist in language manifest");
    EXPECT_EQ(Texts.GetLocalization("play"), "Играть");
}

TEST_F(Languages, ATableInUseIsNotLoadedAgain) {
    Tables->Localization = &Texts;
    EXPECT_EQ(ErrorOf([&](auto done) { Texts.SetDefaultLanguage("en", done); }), "");
    EXPECT_EQ(ErrorOf([&](auto done) { Texts.SetLanguage("en", done, true); }), "");
    EXPECT_EQ(Texts.LanguageLocalizations(), Texts.DefaultLocalizations());
}

TEST_F(Languages, TheManifestIsRebasedAndItsMemberOrderDecidesTheDigest) {
    const auto& manifest = *Tables->Manifest();
    EXPECT_EQ(manifest.At("en").DownloadUrl, "https://cdn.test/tables/en.json");
    EXPECT_EQ(manifest.At("ru").DownloadUrl, "https://cdn.test/ru%201");
    EXPECT_EQ(manifest.At("en").MD5(), "5");
    EXPECT_EQ(manifest.At("ru").MD5(), "x");
    EXPECT_THROW(Tables->Initialize("https://cdn.test/m.json", {}), Exception);
}

TEST_F(Languages, AManifestThatNamesALanguageTwiceChangesNothing) {
    const auto twice = std::make_shared<const CustomLoadableContent>("twice", "", "2");
    EXPECT_THAT(ErrorOf([&](auto done) { Tables->Initialize(twice, done); }), HasSubstr("twice"));
    EXPECT_TRUE(Tables->IsSupportedLanguage("RU"));
}

TEST_F(Languages, AnOlderTableServesOnlyWhenAllowed) {
    EXPECT_THAT(ErrorOf([&](auto done) { Texts.SetLanguage("de", done); }), HasSubstr("with hash '6' not found"));
    Tables->TryToLoadOldVersionOnError = true;
    EXPECT_EQ(ErrorOf([&](auto done) { Texts.SetLanguage("de", done); }), "");
    EXPECT_EQ(Texts.GetLocalization("a"), "ä");
}

TEST_F(Languages, TheDefaultProviderStandsInForAMainOneThatFails) {
    FallbackResourceSystemLanguageProvider both(System, ManifestCreator, TableCreator);
    const auto shipped = LocalizationManifest::GetLocalizationManifestContent("");
    const auto newer = LocalizationManifest::GetLocalizationManifestContent("https://cdn.test/m.json?hashCode=9");

    EXPECT_THAT(ErrorOf([&](auto done) { both.Initialize(shipped, newer, LoadMode::Offline, done); }),
                HasSubstr("Main language provider reseted"));
    EXPECT_EQ(ErrorOf([&](auto done) { both.LoadLocalization("ru", done); }), "");
}

TEST_F(Languages, ACreatorOfTheWrongTypeIsAnAnswerNotACrash) {
    External(System).SetResourceCreator<LocalizationManifest>(TableCreator);
    const ContentPtr table = std::make_shared<LanguageInfo>("en", "", "5");
    EXPECT_THAT(ErrorOf([&](auto done) {
                    ExternalResourceProviderExtensions::LoadExternal<LocalizationManifest>(System, table, done);
                }),
                HasSubstr("Can't cast resource of type 'LocalizationManifest' to 'LocalizationTable'"));
    EXPECT_THROW(ExternalResourceProviderExtensions::LoadExternal<LocalizationTable>(System, "no url"s, {}), Exception);
    EXPECT_TRUE(ExternalResourceProviderExtensions::IsInCache(System, *table));
    EXPECT_FALSE(ExternalResourceProviderExtensions::IsInCache(System, "https://cdn.test/languages/en?hashCode=5"));
}

TEST(LanguageSwitches, TakeEffectInTheOrderAskedFor) {
    struct SlowTables : ILanguageProvider {
        void LoadLocalization(const std::string&, OnResponseOf<LocalizationTablePtr> response) override {
            Pending.push_back(response);
        }
        std::vector<OnResponseOf<LocalizationTablePtr>> Pending;
    };
    const auto tables = std::make_shared<SlowTables>();
    LocalizationProvider texts(tables);
    std::string story;
    texts.LanguageChanged = [&](const std::string& language) { story += language; };
    texts.SetLanguage("a", [&](auto) { story += '1'; });
    texts.SetLanguage("b", [&](auto) { story += '2'; });

    tables->Pending[1](std::make_shared<const LocalizationTable>());
    EXPECT_EQ(story, "");
    tables->Pending[0](std::make_shared<const LocalizationTable>());
    texts.SetLanguage("b", [&](auto) { story += '3'; });

    EXPECT_EQ(story, "a1b23");
}

}  // namespace
}  // namespace Korvath::Resources
