/*
 * Exercises the shared utilities. Tests of the coroutine runner and the frame counter advance a
 * scene frame by frame with Step, while those of the URI, file and stream code call it directly.
 * The archive tests write a real ZIP file, load it into a string and parse that string, so a test
 * can prefix, cut or patch its bytes before the reader sees them.
 */
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>

#include "common/coroutine_manager.h"
#include "common/file_tools.h"
#include "common/fps_counter.h"
#include "common/support/zip_writer.h"
#include "common/uri.h"
#include "common/zip_header_reader.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::Common {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

class Runner : public Testing::SceneTest {};

Task<> CountFrames(int* frames) {
    // The increment follows the await, so the count stays 0 until the first resume and then grows
    // by one per frame. The loop has no end of its own and must be stopped from outside.
    for (;; ++*frames) {
        co_await Engine::NextFrame();
    }
}

TEST_F(Runner, RunsActionsBeforeRoutinesAndSurvivesAFailure) {
    std::string order;
    CoroutineManager::Initialize();
    // Joining the thread before the first Step guarantees that the whole queue exists before the
    // main thread runs it.
    std::thread([&] {
        CoroutineManager::StartCoroutineInMainThread([&] { return order += 'r', CompletedTask(); });
        CoroutineManager::Dispatch([] { throw Exception("broken"); });
        CoroutineManager::Dispatch([&] {
            order += 'a';
            CoroutineManager::Dispatch([&] { order += 'n'; });
            CoroutineManager::StartCoroutineInMainThread([&] { return order += 'R', CompletedTask(); });
        });
    }).join();

    Step();
    // Actions run first, then routines, including "R", which an action queued during this same
    // step. The nested action "n" waits for the next step.
    EXPECT_EQ(order, "arR");
    Step();
    EXPECT_EQ(order, "arRn");
    EXPECT_EQ(Logged.TakeErrors().size(), 1u);
}

TEST_F(Runner, IsOneObjectWhoseRoutinesCanBeStopped) {
    int frames = 0;
    auto& runner = CoroutineManager::Instance();
    const auto handle = runner.StartCoroutineRequest(CountFrames(&frames));
    const Engine::Ref duplicate = Engine::SceneObject::Create("second").Add<CoroutineManager>();
    int otherFrames = 0;
    // The routine is kept in a named object because that object is also the key for stopping it.
    const CoroutineManager::Routine counting = [&] { return CountFrames(&otherFrames); };
    runner.StartCoroutineRequest(counting);
    runner.StartCoroutineRequest(counting);
    Step(2);
    runner.StopCoroutineRequest(handle);
    runner.StopCoroutineRequest(counting);
    Step(2);

    EXPECT_EQ(frames, 2);
    // Two routines were started from the same object and each counted 2 frames, giving 4. One stop
    // ended both, so the last two steps add nothing.
    EXPECT_EQ(otherFrames, 4);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(runner.Owner().Name(), "_Persistent.CoroutineManager");
}

TEST_F(Runner, FrameRateIsAveragedOverTheNewestFrames) {
    auto& counter = FPSCounterSingletonBehavior::Instance();
    EXPECT_EQ(counter.GetAverageFps(10), 0);
    for (const double rate : {10, 20, 40}) {
        FrameLength = TimeSpan::FromSeconds(1 / rate);
        Step();
    }
    counter.SetFramesHistoryCapacity(2);
    // The rates are averaged, not the frame times: the newest two give (20 + 40) / 2 = 30. One
    // more step at 40 pushes out the 20.
    EXPECT_FLOAT_EQ(counter.GetAverageFps(10), 30);
    Step();
    EXPECT_FLOAT_EQ(counter.GetAverageFps(10), 40);
    EXPECT_THROW((void)counter.GetAverageFps(2, 1), ArgumentOutOfRangeException);
}

TEST(Uri, GivesParametersAndPaths) {
    const auto uri = Uri::Parse("https://cdn.test:8080/a%20b/en.json?a=1&hashCode=42=x&empty=");
    // The value ends at the second "=", so "42=x" yields "42".
    EXPECT_EQ(uri.GetUrlParam("hashCode"), "42");
    EXPECT_EQ(uri.GetUrlParam("empty"), "");
    EXPECT_FALSE(uri.GetUrlParam("HashCode"));
    EXPECT_EQ(uri.LocalPath(), "/a b/en.json");
    // An existing "%20" is kept, while a "%" that starts no valid escape becomes "%25".
    EXPECT_EQ(Uri::EscapePath("/a b%20c?d%"), "/a%20b%20c%3Fd%25");
    EXPECT_FALSE(Uri::TryParse("tables/en.json"));
}

TEST(FileTools, ALockedFileIsNotDeleted) {
    const Testing::TempFolder folder;
    Files::Replace(folder / "part", "");
    const int holder = open((folder / "part").c_str(), O_RDONLY);
    // The lock belongs to this open file description, so it can conflict with a lock requested
    // through another open, even in the same process.
    flock(holder, LOCK_SH);
    EXPECT_FALSE(FileTools::DeleteFile(folder / "part"));
    EXPECT_EQ(MD5::CalculateFileMD5(folder / "part"), "d41d8cd98f00b204e9800998ecf8427e");

    close(holder);
    EXPECT_TRUE(FileTools::DeleteFile(folder / "part"));
    EXPECT_FALSE(MD5::CalculateFileMD5(folder / "part"));
}

ZipHeaderReader Read(const std::string& content) {
    std::istringstream stream(content);
    // The stream dies on return, so the reader has to take in all it needs while it is
    // constructed.
    return ZipHeaderReader(stream);
}

class Archive : public testing::Test {
protected:
    Archive() {
        // The long comment moves the end record away from the end of the file, so the reader has
        // to search backwards for it.
        Testing::WriteZip(_folder / "a.zip", {{"assets/", ""}, {"assets/щит", "data"}}, std::string(100, 'c'));
        Content = Files::Read(_folder / "a.zip");
    }

    std::string Content;

private:
    Testing::TempFolder _folder;
};

TEST_F(Archive, IsListedAlsoBehindOtherData) {
    const auto entries = Read("launcher" + Content).Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].IsDirectory());
    EXPECT_TRUE(entries[1].IsFile());
    EXPECT_EQ(entries[1].Name, "assets/щит");
    EXPECT_EQ(Read(Content).Comment().size(), 100u);

    std::istringstream stream(Content);
    // The entry came from the prefixed data but is looked up in the plain data, so its offset
    // counts from the archive's own start. Size fits as the length because entries are stored
    // uncompressed.
    EXPECT_EQ(Content.substr(ZipHeaderReader::DataOffset(stream, entries[1]), entries[1].Size()), "data");
}

TEST_F(Archive, EntriesTellWhichOfTheirValuesAreKnown) {
    const ZipEntry made("assets/", 20, 10 << 8, CompressionMethod::Deflated);
    EXPECT_EQ(made.ExternalFileAttributes(), -1);
    EXPECT_FALSE(made.IsKnown(ZipEntry::Known::Size));
    EXPECT_TRUE(made.IsDirectory());

    const auto read = Read(Content).Entries()[1];
    for (const auto known : {ZipEntry::Known::Size, ZipEntry::Known::CompressedSize, ZipEntry::Known::Crc,
                             ZipEntry::Known::Time, ZipEntry::Known::ExternalAttributes}) {
        EXPECT_TRUE(read.IsKnown(known));
    }
    EXPECT_NE(read.ExternalFileAttributes(), -1);
}

TEST(Streams, AreReadFullyIntoAPartOfABufferThatLiesInsideIt) {
    std::uint8_t buffer[6] = {};
    std::istringstream stream("abcdef");
    StreamUtils::ReadFully(stream, buffer, 2, 3);
    StreamUtils::ReadFully(stream, buffer, 6, 0);
    EXPECT_EQ(AsText(ByteView(buffer)), std::string_view("\0\0abc\0", 6));

    // An offset equal to the length, 6, is valid with a count of 0. The pair {4, 3} has a valid
    // offset but would end at 7, so the count is blamed.
    const std::pair<int, int> outside[] = {{-1, 1}, {7, 0}, {0, -1}, {4, 3}};
    for (const auto [offset, count] : outside) {
        try {
            StreamUtils::ReadFully(stream, buffer, offset, count);
            ADD_FAILURE() << offset << " " << count;
        } catch (const ArgumentOutOfRangeException& error) {
            EXPECT_EQ(error.ParamName(), offset < 0 || offset > 6 ? "offset" : "count");
        }
    }
    EXPECT_THROW(StreamUtils::ReadFully(stream, buffer, 0, 6), EndOfStreamException);
}

TEST_F(Archive, IsRefusedWhereverItIsCutOrWhateverCountItClaims) {
    for (std::size_t length = 0; length < Content.size(); ++length) {
        EXPECT_THROW(Read(Content.substr(0, length)), Exception) << length;
    }
    // Bytes 8 and 9 of the end record hold the entry count. 0xFFFE stays just below 0xFFFF, the
    // mark for Zip64, so the reader takes it literally and runs past the second entry.
    Content.replace(Content.rfind("PK\5\6") + 8, 2, "\xFE\xFF");
    EXPECT_THAT([&] { Read(Content); }, ThrowsMessage<Exception>(HasSubstr("Wrong Central Directory signature")));
}

TEST(LargeArchive, HasItsDirectoryFoundThroughTheZip64Records) {
    const Testing::TempFolder folder;
    std::vector<std::pair<std::string, std::string>> entries;
    // 65,536 entries are one more than a 16-bit count can hold, which forces Zip64 records.
    for (int i = 0; i < 0x10000; ++i) {
        entries.emplace_back("assets/" + std::to_string(i), "");
    }
    Testing::WriteZip(folder / "large.zip", entries);
    auto content = Files::Read(folder / "large.zip");

    const auto listed = Read(content).Entries();
    ASSERT_EQ(listed.size(), entries.size());
    EXPECT_EQ(listed.back().Name, "assets/65535");
    EXPECT_EQ(listed.back().ZipFileIndex, 0xFFFF);

    // The replacement has the same length, so the other records keep their positions and just the
    // locator is lost.
    content.replace(content.rfind("PK\6\7"), 4, "none");
    EXPECT_THAT([&] { Read(content); }, ThrowsMessage<Exception>("Cannot find Zip64 locator"));
}

}  // namespace
}  // namespace Korvath::Common
