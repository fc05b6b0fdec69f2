/*
 * Writes small JSON assets, loads them as typed maps and checks lookup by key and by place, along
 * with the errors for missing and repeated keys. The fixture registers the app's types before a
 * test loads a file that names one of them.
 */
#include "app/definitions/dictionary_asset.h"

#include <gmock/gmock.h>

#include "app/app_types.h"
#include "app/definitions/maps.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::App {
namespace {

using namespace testing;

class DictionaryAssetTest : public Testing::SceneTest {
protected:
    DictionaryAssetTest() { RegisterAppTypes(); }
};

TEST_F(DictionaryAssetTest, EntriesKeepTheirAuthoredPlaces) {
    // The keys are deliberately not in alphabetical order: a map that sorted them would give eu
    // first and fail the checks on order and index.
    Write("links", R"({"type": "MetaLinkMap", "entries": {
        "us": {"host": "us.example", "port": 2, "reconnectTimeout": 5},
        "eu": {"host": "eu.example", "port": 1, "reconnectTimeout": 5}}})");
    const auto links = Engine::Assets().Load<MetaLinkMap>("links");

    EXPECT_EQ(links->Count(), 2);
    EXPECT_THAT(links->GetKeys(), ElementsAre("us", "eu"));
    EXPECT_EQ(links->GetValueByIndex(1).Host, "eu.example") << "a stored server index picks by place, not name";
    EXPECT_EQ(links->TryGetValue("us")->Port, 2);
    EXPECT_THAT(links->TryGetValue("asia"), IsNull());
    // With two entries the valid places are 0 and 1. A place past the end throws, while an unknown
    // key in TryGetValue gives null.
    EXPECT_THROW((void)links->GetValueByIndex(2), IndexOutOfRangeException);
}

TEST_F(DictionaryAssetTest, AMissingKeyIsNamedInTheError) {
    Write("screens", R"({"type": "ScreenMap", "entries": {"Home": "ui/home"}})");
    const auto screens = Engine::Assets().Load<ScreenMap>("screens");

    EXPECT_EQ((*screens)[ScreenDefinition::Home], "ui/home");
    EXPECT_THAT([&] { (void)(*screens)[ScreenDefinition::Hangar]; },
                ThrowsMessage<KeyNotFoundException>("The given key 'Hangar' was not present in the dictionary."));
}

TEST_F(DictionaryAssetTest, ARepeatedKeyFailsTheReadNamingTheKeyAndTheAsset) {
    Write("screens",
          R"({"type": "ScreenMap", "entries": {"Home": "ui/home", "Hangar": "ui/hangar", "Home": "ui/other"}})");
    // Here the repeat is a field inside one entry, not a key of the map, so the check has to cover
    // nested objects too.
    Write("links", R"({"type": "MetaLinkMap", "entries": {"us": {"host": "us.example", "port": 2, "port": 3}}})");

    for (const auto& [asset, key] : {std::pair{"screens", "Home"}, {"links", "port"}}) {
        // A faulty file, which carries the error that a table gives for a key added twice.
        const auto repeated = "An item with the same key has already been added. Key: " + std::string(key);
        std::exception_ptr carried;
        try {
            (void)Engine::Assets().Load<Engine::Asset>(asset);
        } catch (const Engine::AuthoringException& error) {
            EXPECT_THAT(error.what(), AllOf(StartsWith(asset), EndsWith(repeated)));
            carried = error.InnerException();
        }
        // The pointer is still null if the load succeeded or its error carried no inner one.
        // Rethrowing a null exception_ptr is undefined, so the test stops here first.
        ASSERT_TRUE(carried) << asset;
        EXPECT_THAT([&] { std::rethrow_exception(carried); }, ThrowsMessage<ArgumentException>(repeated));
    }
}

}  // namespace
}  // namespace Korvath::App
