#include <gmock/gmock.h>

#include "common/support/zip_writer.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/scene/support/scene_test.h"
#include "resources/cache/composed_caches.h"
#include "resources/cache/file_cache_utils.h"
#include "resources/resource_loader.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using DataAnswers = Testing::Answers<ObjectResponse<BytesPtr>>;

constexpr auto Normal = Engine::ThreadPriority::Normal;

class Caching : public Testing::SceneTest {
protected:
    std::shared_ptr<FileCache> Open(const std::string& folder, FileCacheMode mode = FileCacheMode::ReadWrite,
                                    bool checkHashes = false) {
        auto cache = FileCacheFactory::CreateFileCache(DataFolder / folder, Normal, mode);
        cache->Initialize(checkHashes);
        return cache;
    }

    void Store(IFileCache& cache, const FileInfo& file, std::string_view content) {
        Files::Replace(DataFolder / "incoming", content);
        cache.Add(DataFolder / "incoming", file, false);
    }

    /// The text, or the error's message.
    std::string Outcome(const DataAnswers& answers, std::size_t index = 0) {
        const auto answer = answers.Wait(index, [this] { Step(); });
        return answer.Success() ? std::string(AsText(*answer.Object())) : MessageOf(answer.Error());
    }

    std::string Read(IFileCache& cache, const FileInfo& file) {
        const DataAnswers answers;
        cache.LoadData(file, nullptr, answers.Callback());
        return Outcome(answers);
    }

    static ContentPtr Content(const std::string& key, const std::string& version) {
        return std::make_shared<CustomLoadableContent>(key, "http://cdn.test/" + version, version);
    }
};

TEST_F(Caching, AFreshCacheRebuildsItsIndexFromTheNames) {
    for (const auto* name : {"a/b.hashCode=7_md5=abc.bytes", "old_hashCode=3", "c.hashCode=1.meta", "plain.txt"}) {
        Files::Replace(DataFolder / "cache" / name, name);
    }
    Store(*Open("cache"), {.Path = "old", .HashCode = "4", .MD5 = "ff"}, "new");

    const auto cache = Open("cache");
    EXPECT_EQ(cache->GetCachedVersion({.Path = "a/b"})->MD5, "abc");
    EXPECT_EQ(Read(*cache, {.Path = "old"}), "new");
    EXPECT_THAT(cache->GetCachePath({.Path = "old"}), EndsWith("/old.hashCode=4_md5=ff"));
    EXPECT_EQ(Read(*cache, {.Path = "old", .HashCode = "3"}),
              "File cache doesn't contains file 'old' with version code '3'");
    EXPECT_FALSE(cache->Contains({.Path = "c"}));
}

TEST_F(Caching, OnlyAWritableCacheDeletesADamagedFile) {
    const auto damaged = DataFolder / "cache/a.hashCode=1";
    Files::Replace(damaged, "x");
    Files::Replace(DataFolder / "cache/b.hashCode=d41d8cd98f00b204e9800998ecf8427e", "");

    const auto readOnly = Open("cache", FileCacheMode::ReadOnly, true);
    EXPECT_FALSE(readOnly->Contains({.Path = "a"}));
    EXPECT_TRUE(readOnly->Contains({.Path = "b"}));
    EXPECT_FALSE(readOnly->Remove({.Path = "b"}));
    EXPECT_TRUE(exists(damaged));

    Open("cache", FileCacheMode::Automatic, true);
    EXPECT_FALSE(exists(damaged));
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("incorrect MD5-hash"), EndsWith("File deleted.")));
}

TEST_F(Caching, APackageIsReadInPlaceAndItsMainArchiveWins) {
    const auto bundle = Engine::AssetBundleContent{.Name = "patched"}.Serialize();
    Testing::WriteZip(DataFolder / "obb/main.1.obb",
                      {{"assets/t/a.hashCode=1", "main"},
                       {"other/b.hashCode=1", ""},
                       {"assets/t/d.hashCode=1", Engine::AssetBundleContent{.Name = "shipped"}.Serialize()}});
    Testing::WriteZip(DataFolder / "obb/patch.1.obb",
                      {{"assets/t/a.hashCode=2", ""}, {"assets/t/c.hashCode=2", bundle}});
    Engine::App().StreamingAssetsPath = "jar:file://" + (DataFolder / "obb/main.1.obb!/assets").string();
    FileCache cache(Engine::App().StreamingAssetsPath, Normal, FileCacheMode::Automatic);
    cache.Initialize(true);

    const Testing::Answers<ObjectResponse<BundlePtr>> bundles;
    cache.LoadBundle({.Path = "t/c"}, nullptr, bundles.Callback());
    cache.LoadBundle({.Path = "t/d"}, nullptr, bundles.Callback());
    bundles.Wait(1, [this] { Step(); });
    const auto all = bundles.All();
    EXPECT_THAT((std::vector{all[0].Object()->Name(), all[1].Object()->Name()}),
                testing::UnorderedElementsAre("patched", "shipped"));
    EXPECT_EQ(Read(cache, {.Path = "t/a"}), "main");
    EXPECT_FALSE(cache.Contains({.Path = "b"}));
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("same key")));
}

TEST_F(Caching, OverlappingReadsOfAConvertedFileShareOneRestore) {
    const auto cache = Open("cache");
    cache->ConverterController.SetConvertor("Texts/", std::make_shared<Base64FileConverter>());
    const FileInfo file{.Path = "texts/a", .HashCode = "1"};
    Store(*cache, file, "plain");

    const DataAnswers answers;
    cache->LoadData(file, nullptr, answers.Callback());
    cache->LoadData(file, nullptr, answers.Callback());
    EXPECT_EQ(Outcome(answers, 0) + Outcome(answers, 1), "plainplain");
    EXPECT_EQ(Files::Read(cache->GetCachePath(file)), "cGxhaW4=");

    Files::Replace(cache->GetCachePath(file), "not base64!");
    EXPECT_THAT(Read(*cache, file), HasSubstr("Can't restore"));
    EXPECT_EQ(Logged.TakeErrors().size(), 1u);
}

TEST_F(Caching, ACompositeSettlesForAnotherVersionOnlyWhenItHasOne) {
    const auto cache =
        FileCacheFactory::CreateCompositeFileCache(DataFolder / "all", {"hd"}, Normal, FileCacheMode::ReadWrite);
    cache->AllowUseDefaultFileCacheVersion = true;
    const FileInfo grouped{.Path = "a", .HashCode = "2", .CustomInfo = {{"group", "hd"}}};
    EXPECT_FALSE(cache->Contains(grouped));
    EXPECT_THAT(cache->GetCachePath(grouped), EndsWith("/all/hd/a.hashCode=2"));

    Store(*cache, {.Path = "a", .HashCode = "1"}, "first");
    EXPECT_EQ(Read(*cache, grouped), "first");
    EXPECT_EQ(grouped.HashCode, "");
}

TEST_F(Caching, DownloadsLieOverShippedContentAndMaintenanceSparesIt) {
    const FileCacheFileInfoProvider names;
    const auto shipped = Open("shipped");
    const std::vector old{Content("a", "1"), Content("b", "1")};
    for (const auto& content : old) {
        Store(*shipped, names.GetFileInfo(*content), "shipped");
    }
    const auto create = [](const auto& folder, auto mode, auto priority) {
        return FileCacheFactory::CreateFileCache(folder, priority, mode);
    };
    ReadWriteFileCache pair(DataFolder / "shipped", DataFolder / "downloads", create, Normal);
    pair.Initialize(false);
    FileCacheUtils::Copy(*shipped, pair, old, names);
    EXPECT_THAT(pair.GetCachePath(names.GetFileInfo(*old[1])), HasSubstr("/downloads/"));

    EXPECT_THAT(FileCacheUtils::RemoveOldContent(pair, names, old, {Content("a", "2")}, false), ElementsAre(old[1]));
    EXPECT_THAT(FileCacheUtils::RemoveOldContent(pair, names, old, {Content("a", "2")}, true), ElementsAre(old[0]));
    EXPECT_EQ(Read(pair, names.GetFileInfo(*old[1])), "shipped");
}

class Loading : public Caching {
protected:
    void Finish(std::size_t index, std::string_view content) {
        const auto download = Network->Downloads.at(index);
        Files::Replace(download.Path, content);
        download.Respond({});
    }

    std::shared_ptr<Testing::ManualFileLoader> Network = std::make_shared<Testing::ManualFileLoader>();
    std::shared_ptr<FileCache> Cache = Open("cache");
    ResourceLoader Loader{Network, Cache, std::make_shared<FileCacheFileInfoProvider>()};
    DataAnswers Answers;
};

TEST_F(Loading, EqualContentsShareOneDownloadAndVersionsTakeTurns) {
    std::vector<float> progress;
    auto withDigest = std::make_shared<CustomLoadableContent>("a", "http://cdn.test/1", "1");
    withDigest->SetMD5("ff");
    EXPECT_TRUE(*withDigest == *Content("a", "1"));
    EXPECT_NE(withDigest->GetHashCode(), Content("a", "1")->GetHashCode());
    EXPECT_EQ(Content("a", "1")->GetHashCode(), Content("a", "1")->GetHashCode());
    Loader.LoadData(Content("a", "1"), LoadMode::Online, [&](float at) { progress.push_back(at); }, Answers.Callback());
    Loader.LoadData(withDigest, LoadMode::Online, nullptr, Answers.Callback());
    Loader.LoadData(Content("a", "2"), LoadMode::Online, nullptr, Answers.Callback());
    ASSERT_EQ(Network->Downloads.size(), 1u);

    Network->Downloads[0].Progress(0.5f);
    Finish(0, "one");
    EXPECT_EQ(Outcome(Answers, 0) + Outcome(Answers, 1), "oneone");
    Finish(1, "two");
    EXPECT_EQ(Outcome(Answers, 2), "two");
    EXPECT_FLOAT_EQ(progress.at(0), 0.32f);
    EXPECT_FLOAT_EQ(progress.at(1), 0.8f);
}

TEST_F(Loading, AVersionStoredMeanwhileIsNotDownloadedAgain) {
    Loader.LoadData(Content("a", "1"), LoadMode::Online, nullptr, Answers.Callback());
    Loader.LoadData(std::make_shared<CustomLoadableContent>("a", "http://mirror.test/1", "1"), LoadMode::Online,
                    nullptr, Answers.Callback());
    Finish(0, "one");

    EXPECT_EQ(Outcome(Answers, 0) + Outcome(Answers, 1), "oneone");
    EXPECT_EQ(Network->Downloads.size(), 1u);
}

TEST_F(Loading, NamesFromOutsideCannotLeaveTheCache) {
    std::size_t index = 0;
    for (const auto& content : {Content("../../a", "1"), Content("/tmp/a", "1"), Content("a", "1/../../../b")}) {
        Loader.LoadData(content, LoadMode::Online, nullptr, Answers.Callback());
        EXPECT_THAT(Outcome(Answers, index++), HasSubstr("leaves the cache folder"));
    }
    EXPECT_TRUE(Network->Downloads.empty());
}

TEST_F(Loading, FailuresAreAnswers) {
    Loader.LoadData(Content("a", "6"), LoadMode::Offline, nullptr, Answers.Callback());
    EXPECT_EQ(Outcome(Answers),
              "Requested content 'customloadablecontents/a' with hash '6' not found in cache in Offline mode");

    const Testing::Answers<> batch;
    Loader.DownloadContents({Content("a", "1"), Content("b", "1")}, LoadMode::Online, nullptr, batch.Callback());
    Finish(0, "stored");
    EXPECT_TRUE(batch.All().empty());
    Cache->CacheMode = FileCacheMode::ReadOnly;
    Finish(1, "refused");
    EXPECT_THAT(MessageOf(batch.Wait().Error()), testing::StartsWith("Can't add file to FileCache; (FileInfo: Path: "));
}

TEST_F(Loading, WithoutAFileLoaderWhatNeedsTheNetworkFailsAndNothingStaysPending) {
    ResourceLoader stranded{nullptr, Cache, std::make_shared<FileCacheFileInfoProvider>()};
    const Testing::Answers<> download;
    stranded.DownloadContent(Content("b", "2"), LoadMode::Online, nullptr, download.Callback());
    stranded.LoadData(Content("a", "1"), LoadMode::Online, nullptr, Answers.Callback());

    EXPECT_EQ(MessageOf(download.Wait().Error()), "Can't download 'http://cdn.test/2': there is no file loader");
    EXPECT_EQ(Outcome(Answers), "Can't download 'http://cdn.test/1': there is no file loader");
    EXPECT_EQ(stranded.ToString(), "LoadRequests: 0; DownloadRequests: 0");
}

TEST_F(Loading, ALoaderThatGoesAnswersTheTurnsThatNeverCameAndTheDownloadUnderWay) {
    auto going = std::make_unique<ResourceLoader>(Network, Cache, std::make_shared<FileCacheFileInfoProvider>());
    DataAnswers answers[4];
    for (int i = 0; const auto* key : {"a", "b"}) {
        for (const auto* version : {"1", "2"}) {
            going->LoadData(Content(key, version), LoadMode::Online, nullptr, answers[i++].Callback());
        }
    }
    ASSERT_EQ(Network->Downloads.size(), 2u);
    // The second version of "b" waits for its turn on the main thread when the loader goes.
    Finish(1, "b1");
    going.reset();

    EXPECT_EQ(Outcome(answers[1]), "Can't download 'http://cdn.test/2': there is no file loader");
    EXPECT_EQ(Outcome(answers[3]), "Can't download 'http://cdn.test/2': there is no file loader");
    EXPECT_EQ(Outcome(answers[2]), "b1");
    Finish(0, "a1");
    EXPECT_EQ(Outcome(answers[0]), "a1");
    EXPECT_EQ(Network->Downloads.size(), 2u);
}

}  // namespace
}  // namespace Korvath::Resources
