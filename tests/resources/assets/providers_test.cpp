#include <gmock/gmock.h>

#include "common/support/zip_writer.h"
#include "engine/application.h"
#include "engine/scene/field.h"
#include "engine/scene/support/scene_test.h"
#include "resources/assets/fallback_asset_provider.h"
#include "resources/assets/path/path_resource_provider.h"
#include "resources/assets/support/bundle_site.h"
#include "resources/assets/template_instancing.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

using Engine::SceneObject;
using Engine::TextAsset;
using testing::HasSubstr;
using Testing::Holder;
using testing::StartsWith;

template <typename T>
using AnswersOf = Testing::Answers<ObjectResponse<T>>;
template <typename T>
using AssetAnswers = AnswersOf<std::shared_ptr<T>>;

struct Sign : Engine::Component {
    static constexpr std::string_view TypeName = "Sign";
    void Read(Engine::Field& data) override { data.ReadShort("text", Text); }
    std::shared_ptr<TextAsset> Text;
};

class Providers : public Testing::SceneTest {
protected:
    Providers() {
        Engine::Types().Add<Sign>("Sign");
        Site.Publish({.Name = "words", .Texts = {{"greeting", "hello"}}});
        Site.Publish({.Name = "props", .Documents = {{"post", R"({"Sign": "greeting"})"}}}, {{"post", {"greeting"}}});
        Site.Publish({.Name = "sky", .Texts = {{"cloud", "grey"}}});
        Site.Publish({.Name = "towns", .Scenes = {{"town", R"({"children": [{"Sign": "greeting"}]})"}}},
                     {{"town", {"post", "cloud"}}});
        Site.Publish({.Name = "farms", .Scenes = {{"farm", R"({"children": [{"Sign": "greeting"}]})"}}},
                     {{"farm", {"greeting"}}});
        Remote = Site.MakeProvider(DataFolder / "cache");
        System->Bind(Remote);
        System->Bind(Local);
        System->Bind(std::make_shared<FallbackAssetProvider>(Remote, Local));
        Write("things/post", R"({"name": "LocalPost"})");
        Write("scenes/Cellar", R"({"children": []})");
        Local->Initialize({{"post", "things/post"}, {"lamp", "things/post"}, {"ghost", "things/ghost"}});
    }

    template <typename Response>
    Response Wait(const Testing::Answers<Response>& answers, std::size_t index = 0) {
        return answers.Wait(index, [this] { Step(); });
    }

    template <typename T>
    ObjectResponse<std::shared_ptr<T>> Load(AssetsProvider& from, const std::string& key) {
        const AssetAnswers<T> answers;
        from.LoadAsset<T>(key, First, answers.Callback());
        return Wait(answers);
    }

    ScenePtr Open(const std::string& key) {
        const AnswersOf<ScenePtr> answers;
        Remote->LoadScene(key, answers.Callback());
        return Wait(answers).Object();
    }

    [[nodiscard]] std::string LoadedBundles() const {
        auto bundles = Remote->Bundles().LoadedBundles();
        std::ranges::sort(bundles, {}, &BundleInfo::Name);
        return Text::Join(bundles, " ", &BundleInfo::Name);
    }

    Testing::BundleSite Site;
    std::shared_ptr<ManifestResourceProvider> Remote;
    std::shared_ptr<ResourceFolderResourceProvider> Local = std::make_shared<ResourceFolderResourceProvider>(2, false);
    std::optional<ResourceSystem> System{20};
    std::shared_ptr<Holder> First = std::make_shared<Holder>();
    std::shared_ptr<Holder> Second = std::make_shared<Holder>();
};

TEST_F(Providers, TwoCallersShareOneLoadAndTheBundlesStayUntilTheLastRelease) {
    const AssetAnswers<Sign> answers;
    Remote->LoadAsset<Sign>("Post", First, answers.Callback());
    Remote->LoadAsset<Sign>("post", Second, answers.Callback());
    const auto sign = Wait(answers).Object();
    EXPECT_EQ(Wait(answers, 1).Object(), sign);
    EXPECT_EQ(sign->Text->Text(), "hello");
    EXPECT_EQ(Site.Server.Requests().size(), 2u);

    Remote->UnloadWithDependencies("post", First);
    Remote->Unload("greeting", ReferenceInfo{Second, "post"});
    EXPECT_FALSE(Remote->IsInMemory("greeting"));
    EXPECT_EQ(LoadedBundles(), "props words");

    Remote->Unload("POST", Second);
    EXPECT_EQ(LoadedBundles(), "");
    EXPECT_FALSE(sign->Text->IsAlive());
}

TEST_F(Providers, AHolderThatTookAnAssetFromMemoryLeavesNothingBehindWhenItLetsGo) {
    ASSERT_TRUE(Load<SceneObject>(*Remote, "post").Success());
    const AssetAnswers<SceneObject> answers;
    const auto request = Remote->LoadAsset<SceneObject>("post", Second, answers.Callback());
    ASSERT_TRUE(request->IsFinished());

    Remote->UnloadWithDependencies("post", First);
    EXPECT_FALSE(Remote->IsInMemory("greeting"));
    Remote->Unload("post", Second);
    EXPECT_FALSE(Remote->IsInMemory("post"));
    EXPECT_EQ(LoadedBundles(), "");
}

TEST_F(Providers, ASceneObjectHoldsWhatItLoadsThroughTheSystemUntilItGoes) {
    namespace Through = ManifestResourceProviderExtensions;
    auto& shelf = SceneObject::Create("Shelf");
    const AssetAnswers<TextAsset> answers;
    Through::LoadAsset<TextAsset>(*System, "greeting", Engine::Ref(shelf), answers.Callback());
    EXPECT_EQ(Wait(answers).Object()->Text(), "hello");

    Through::UnloadUnused(*System);
    EXPECT_EQ(LoadedBundles(), "words");
    shelf.Destroy();
    Through::UnloadUnused(*System);
    EXPECT_EQ(LoadedBundles(), "");
    EXPECT_THAT([&] { Through::LoadAsset<TextAsset>(*System, "greeting", Engine::Ref(shelf), answers.Callback()); },
                testing::Throws<ArgumentNullException>());
}

TEST_F(Providers, ADiamondWithACycleLoadsEachBundleOnceAndKeepsWhatIsStillHeld) {
    Site.Publish({.Name = "top", .Texts = {{"crown", "c"}}}, {{"crown", {"left", "right"}}});
    Site.Publish({.Name = "left", .Texts = {{"left", "l"}}}, {{"left", {"base"}}});
    Site.Publish({.Name = "right", .Texts = {{"right", "r"}}}, {{"right", {"base", "crown"}}});
    Site.Publish({.Name = "ground", .Texts = {{"base", "b"}}});
    EXPECT_EQ(Load<TextAsset>(*Remote, "crown").Object()->Text(), "c");
    EXPECT_EQ(Site.Server.Requests().size(), 4u);
    EXPECT_EQ(LoadedBundles(), "ground left right top");

    const AssetAnswers<TextAsset> base;
    Remote->LoadAsset<TextAsset>("base", Second, base.Callback());
    EXPECT_EQ(Wait(base).Object()->Text(), "b");
    EXPECT_EQ(Site.Server.Requests().size(), 4u);
    Remote->UnloadWithDependencies("crown", First);
    EXPECT_EQ(LoadedBundles(), "ground");
    Remote->Unload("base", Second);
    EXPECT_EQ(LoadedBundles(), "");
}

TEST_F(Providers, FailuresAreAnsweredAndLockNothing) {
    Site.Serve("sky", "damaged");
    EXPECT_THAT(MessageOf(Load<TextAsset>(*Remote, "cloud").Error()), StartsWith("Can't load bundle 'sky': "));
    EXPECT_FALSE(Remote->MemoryCache().IsInUse("cloud"));
    EXPECT_EQ(MessageOf(Load<Sign>(*Remote, "greeting").Error()),
              "Asset 'greeting' requested for load with wrong type 'Sign', instead of 'TextAsset' real asset type");
    EXPECT_THAT(MessageOf(Load<TextAsset>(*Remote, "post").Error()),
                HasSubstr("'post' can't be loaded from bundle 'props'."));
    EXPECT_EQ(MessageOf(Load<SceneObject>(*Local, "ghost").Error()),
              "Can't load asset 'ghost': 'ghost' can't be loaded by path 'things/ghost'.\n");
    EXPECT_FALSE(Open("town"));

    const Testing::Answers<> answers;
    Remote->LoadAssets<Engine::Asset>({"cloud", "post"}, First, answers.Callback());
    EXPECT_EQ(MessageOf(Wait(answers).Error()), "Failed to load assets: cloud");
    Remote->LoadAssets<Engine::Asset>({}, First, answers.Callback());
    EXPECT_TRUE(answers.All().at(1).Success());

    First->IsGone = true;
    EXPECT_THROW(Load<Sign>(*Remote, "post"), ArgumentNullException);
    Remote->UnloadUnused();
    EXPECT_EQ(LoadedBundles(), "");
}

TEST_F(Providers, PreloadedBundlesServeSynchronousLoadsUntilTheyAreRemoved) {
    EXPECT_THROW(Remote->LoadAsset<Sign>("post", First), Exception);
    const Testing::Answers<> answers;
    Remote->PreLoadAssets({"post"}, answers.Callback());
    EXPECT_TRUE(Wait(answers).Success());
    EXPECT_EQ(LoadedBundles(), "");
    EXPECT_EQ(Remote->LoadAsset<Sign>("post", First)->Text->Text(), "hello");

    Remote->ForceSyncBundlesLoad = true;
    EXPECT_TRUE(Load<TextAsset>(*Remote, "cloud").Success());

    auto newer = *Site.Manifest;
    newer.BundleInfos.Remove("sky");
    const auto& loader = Remote->Loader();
    FileCacheUtils::RemoveOldBundles(loader.FileCache(), loader.FileCacheFileInfoProvider(), *Site.Manifest, newer,
                                     true);
    EXPECT_EQ(Text::Join(ManifestResourceProviderExtensions::GetUncachedBundleInfos(*Remote), " ", &BundleInfo::Name),
              "sky towns farms");
}

TEST_F(Providers, BundlesShippedInThePackageAndItsExpansionAreReadInPlace) {
    const auto entry = [](const Engine::AssetBundleContent& bundle) {
        return std::pair("assets/bundles/" + bundle.Name + ".hashCode=1", bundle.Serialize());
    };
    const auto main = DataFolder / "obb/main.1.obb";
    Testing::WriteZip(main, {entry({.Name = "words", .Texts = {{"greeting", "packed"}}}),
                             entry({.Name = "props", .Documents = {{"post", R"({"Sign": "greeting"})"}}})});
    Testing::WriteZip(DataFolder / "obb/patch.1.obb", {entry({.Name = "sky", .Texts = {{"cloud", "patched"}}})});
    Engine::App().StreamingAssetsPath = "jar:file://" + main.string() + "!/assets";
    const auto cache = std::make_shared<FileCache>(Engine::App().StreamingAssetsPath, Engine::ThreadPriority::Normal,
                                                   FileCacheMode::ReadOnly);
    cache->Initialize(true);
    const auto packaged = std::make_shared<ManifestResourceProvider>(
        std::make_shared<RemoteFileLoader>(4, 1, 30'000), cache, std::make_shared<FileCacheFileInfoProvider>());
    packaged->Initialize(Site.Manifest);
    System->Bind(packaged);

    EXPECT_EQ(packaged->LoadAsset<TextAsset>("greeting", First)->Text(), "packed");
    EXPECT_EQ(Load<Sign>(*packaged, "post").Object()->Text->Text(), "packed");
    EXPECT_EQ(Load<TextAsset>(*packaged, "cloud").Object()->Text(), "patched");
    EXPECT_TRUE(Site.Server.Requests().empty());

    First->IsGone = true;
    packaged->UnloadUnused();
    std::filesystem::remove(main);
    try {
        (void)packaged->LoadAsset<TextAsset>("greeting", Second);
        ADD_FAILURE() << "A package that is gone was read.";
    } catch (const Exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("Failed to load bundle 'words': the package cannot be opened"));
    }
}

TEST_F(Providers, ASceneSwitchKeepsSharedAssetsAndFreesTheRest) {
    const auto first = Open("Town");
    const auto greeting = Engine::Scenes().FindFirst<Sign>()->Text;
    EXPECT_EQ(LoadedBundles(), "props sky towns words");

    // Opening it again hands everything over, also what its assets need, and loads nothing anew.
    const auto town = Open("town");
    const auto requests = Site.Server.Requests().size();
    EXPECT_EQ(LoadedBundles(), "props sky towns words");
    EXPECT_EQ(Engine::Scenes().FindFirst<Sign>()->Text, greeting);
    EXPECT_TRUE(first->SceneReferrer->IsDisposed());
    EXPECT_FALSE(town->SceneReferrer->IsDisposed());

    const auto farm = Open("farm");
    EXPECT_EQ(LoadedBundles(), "farms words");
    EXPECT_EQ(Engine::Scenes().FindFirst<Sign>()->Text, greeting);
    EXPECT_EQ(Site.Server.Requests().size(), requests + 1);
    EXPECT_TRUE(town->SceneReferrer->IsDisposed());

    const Testing::Answers<> answers;
    Remote->UnloadSceneAsync(farm, answers.Callback());
    EXPECT_TRUE(Wait(answers).Success());
    EXPECT_EQ(LoadedBundles(), "");
    EXPECT_FALSE(farm->Scene || Remote->Scenes().CurrentScene());

    EXPECT_TRUE(Remote->LoadScene("town")->Scene);
    Step();
    Remote->LoadScene("town");
    const auto kept = Engine::Scenes().FindFirst<Sign>()->Text;
    Step();
    Remote->LoadScene("farm");
    EXPECT_EQ(Engine::Scenes().FindFirst<Sign>()->Text, kept);
}

TEST_F(Providers, MoreScenesAtOnceThanRequestsAllowedAllOpen) {
    System->SetMaxRequestsCount(1);
    const AnswersOf<ScenePtr> answers;
    for (const auto* key : {"town", "farm", "town"}) {
        Remote->LoadScene(key, answers.Callback(), {.SceneMode = Engine::LoadSceneMode::Additive});
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Wait(answers, i).Object()) << i;
    }
    EXPECT_EQ(Remote->Scenes().LoadedScenes().size(), 3u);
    EXPECT_EQ(System->ActiveRequestsCount(), 0);
}

TEST_F(Providers, AFailedSynchronousSceneLoadHoldsNothing) {
    const Testing::Answers<> answers;
    Remote->PreLoadAssets({"greeting"}, answers.Callback());
    Wait(answers);
    EXPECT_THROW(Remote->LoadScene("farm"), Exception);
    EXPECT_EQ(LoadedBundles(), "words");
    Remote->UnloadUnused();
    EXPECT_EQ(LoadedBundles(), "");
}

TEST_F(Providers, ATemplateLivesUntilItsLastCopyGoes) {
    const AnswersOf<Engine::Ref<SceneObject>> answers;
    InstantiateTemplate(*Local, "Lamp", answers.Callback());
    const auto first = Wait(answers).Object();
    auto& second = InstantiateTemplate(*Local, "lamp", &SceneObject::Create("Shelf"));
    InstantiateTemplate(*Local, "lamp", answers.Callback(), {},
                        [](const auto&) -> SceneObject& { throw Exception("no room"); });
    EXPECT_EQ(MessageOf(Wait(answers, 1).Error()), "no room");

    first->Destroy();
    Local->UnloadUnused();
    EXPECT_TRUE(Local->IsInMemory("lamp"));
    second.Destroy();
    Local->UnloadUnused();
    EXPECT_FALSE(Local->IsInMemory("lamp"));
}

TEST_F(Providers, TheFallbackHidesTheMainFailureAndADoubleFailureAnswersOnce) {
    auto& both = System->GetResourceProvider<FallbackAssetProvider>();
    Site.Serve("props", "damaged");
    const AssetAnswers<SceneObject> answers;
    const auto request = both.LoadAsset<SceneObject>("post", First, answers.Callback());
    EXPECT_EQ(Wait(answers).Object()->Name(), "LocalPost");
    EXPECT_TRUE(request->Success());
    EXPECT_TRUE(both.GetAsset<SceneObject>("post", First));
    EXPECT_FALSE(both.GetAsset<SceneObject>("lamp", First));

    const AnswersOf<Engine::Ref<SceneObject>> copies;
    EXPECT_FALSE(InstantiateTemplate(both, "nothing", copies.Callback()));
    Step(3);
    ASSERT_EQ(copies.All().size(), 1u);
    EXPECT_TRUE(ErrorAs<KeyNotFoundException>(copies.All()[0].Error()));

    Site.Serve("sky", "damaged");
    Local->Initialize({{"cloud", "things/nothing"}, {"lamp", "things/post"}});
    const AssetAnswers<TextAsset> failures;
    const auto failed = both.LoadAsset<TextAsset>("cloud", First, failures.Callback());
    EXPECT_EQ(MessageOf(Wait(failures).Error()),
              "Can't load asset 'cloud': 'cloud' can't be loaded by path 'things/nothing'.\n");
    Step(3);
    EXPECT_EQ(failures.All().size(), 1u);
    EXPECT_TRUE(failed->IsFinished() && failed->HasErrors());
    const auto lamp = both.LoadAsset<SceneObject>("lamp", First, answers.Callback());
    EXPECT_EQ(Wait(answers, 1).Object()->Name(), "LocalPost");
    EXPECT_TRUE(lamp->Success());

    const AnswersOf<ScenePtr> scenes;
    const auto held = both.LoadScene("Cellar", scenes.Callback(), {.AllowSceneActivation = false});
    Step(20);
    EXPECT_FALSE(held->IsFinished());
    held->SetAllowSceneActivation(true);
    EXPECT_EQ(Wait(scenes).Object()->Scene->Name(), "Cellar");
}

TEST_F(Providers, QueuedLoadsGoLowestPriorityFirstAndAKeyTakesItsLastCallersPriority) {
    const auto cache = std::make_shared<ResourceFolderAssetMemoryCache>(1);
    std::vector<std::string> answered;
    const auto load = [&](const std::string& key, RequestPriority priority, const ReferrerPtr& holder) {
        cache->LoadAsset(
            AssetType::Of<SceneObject>(), key, "things/post", ReferenceInfo{holder, key}, {},
            [&answered, key](const ObjectResponse<AssetPtr>& result) {
                answered.push_back(result.Success() ? key : "failed");
            },
            priority);
    };
    load("high", RequestPriority::High, First);
    load("late", RequestPriority::Critical, First);
    load("medium", RequestPriority::Medium, First);
    load("late", RequestPriority::Low, Second);
    StepUntil([&] { return answered.size(); }, testing::Eq(4U));
    EXPECT_EQ(Text::Join(answered, " "), "late late medium high");

    cache->UnloadAssets({"late"}, {First, "late"});
    EXPECT_TRUE(cache->Contains("LATE"));
    EXPECT_TRUE(cache->Contains("high"));
    // Any release also sweeps out what only a holder that is gone still holds.
    First->IsGone = true;
    EXPECT_EQ(Text::Join(cache->UnloadAssets({"late"}, {Second, "late"}), " "), "late medium high");
}

TEST_F(Providers, AnAssetInMemoryServesItsOwnTypeAndAnyAssetButIsLoadedAgainForAnother) {
    const auto text = Load<TextAsset>(*Local, "post").Object();
    const AssetAnswers<Engine::Asset> any;
    Local->LoadAsset<Engine::Asset>("POST", First, any.Callback());
    ASSERT_EQ(any.All().size(), 1u);
    EXPECT_EQ(any.All()[0].Object(), text);

    EXPECT_EQ(Load<SceneObject>(*Local, "post").Object()->Name(), "LocalPost");
    Local->LoadAsset<Engine::Asset>("post", First, any.Callback());
    ASSERT_EQ(any.All().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<Engine::Template>(any.All()[1].Object()));
}

TEST_F(Providers, AnUnloadThatCannotStartAnswersItsErrorAndKeepsTheRecords) {
    const auto cellar = Local->LoadScene("Cellar");
    const auto stuck = std::make_shared<const LoadedScene>("Persistent", std::make_shared<LoadSceneRequestReferrer>(),
                                                           Engine::Scenes().PersistentScene());
    const Testing::Answers<> answers;
    Local->UnloadSceneAsync(stuck, answers.Callback());
    EXPECT_EQ(MessageOf(Wait(answers).Error()), "Can't load scene 'Persistent'");
    EXPECT_EQ(Local->Scenes().LoadedScenes(), std::vector{cellar});
    EXPECT_EQ(Local->Scenes().CurrentScene(), cellar);
}

TEST_F(Providers, TeardownAtAnyPointOfALoadIsClean) {
    for (int frames = 0; frames < 12; ++frames) {
        Remote->LoadScene("town", [](const auto&) {});
        // Unlike plain steps, this gives the other threads time between frames.
        StepUntil([waited = 0, frames]() mutable { return waited++ >= frames; });
        const std::weak_ptr gone = std::exchange(Remote, Site.MakeProvider(DataFolder / std::to_string(frames)));
        System.emplace(20).Bind(Remote);
        EXPECT_TRUE(gone.expired());
        Step(2);
    }
}

}  // namespace
}  // namespace Korvath::Resources
