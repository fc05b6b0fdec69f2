/*
 * Writes two bundles into one file, loads each from its own offset and checks cross references,
 * unloading and damage. The scene in one bundle names a text in the other, so it loads only while
 * both are present.
 */
#include "engine/assets/asset_bundle.h"

#include <sstream>

#include "engine/scene/field.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::Engine {
namespace {

struct Sign : Component {
    void Read(Field& data) override { data.ReadShort("text", Text); }
    std::shared_ptr<TextAsset> Text;
};

class Bundles : public Testing::SceneTest {
protected:
    const AssetBundleContent Words{.Name = "words", .Texts = {{"Greeting", "hello"}}};
    const AssetBundleContent Town{.Name = "town", .Scenes = {{"Town", R"({"children": [{"Sign": "greeting"}]})"}}};
};

TEST_F(Bundles, LieAnywhereInAFileAndReferToEachOther) {
    Types().Add<Sign>("Sign");
    // The second bundle starts where the first one's bytes end, and the trailer shows that bytes
    // after a bundle do no harm.
    Files::Replace(DataFolder / "pack", Words.Serialize() + Town.Serialize() + "trailer");
    const auto read = std::make_shared<std::atomic<float>>(0.0f);
    const auto town = Await(AssetBundle::LoadFromFileAsync(DataFolder / "pack", Words.Serialize().size(), read));
    EXPECT_EQ(*read, 1.0f);
    // The scene is found, but its text lives in the bundle that is not loaded yet.
    EXPECT_THROW(Scenes().LoadScene("town"), AuthoringException);

    const auto words = AssetBundle::LoadFromFile(DataFolder / "pack");
    Scenes().LoadScene("town");
    const auto text = Scenes().FindFirst<Sign>()->Text;
    EXPECT_EQ(text->Text(), "hello");

    words->Unload(true);
    town->Unload(true);
    // The test still holds the pointer, so unloading must end the asset itself and not just drop a
    // reference.
    EXPECT_FALSE(text->IsAlive());
    EXPECT_FALSE(Scenes().LoadScene("town"));
}

TEST_F(Bundles, DamageAnywhereIsNoticed) {
    const auto whole = Words.Serialize();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        auto damaged = whole;
        // XOR with a non-zero value changes every byte it meets, while the cut copy runs from
        // empty to one byte short.
        damaged[at] ^= 0x41;
        std::istringstream changed(damaged);
        std::istringstream cut(whole.substr(0, at));
        EXPECT_FALSE(AssetBundleContent::Deserialize(changed) || AssetBundleContent::Deserialize(cut)) << at;
    }
}

}  // namespace
}  // namespace Korvath::Engine
