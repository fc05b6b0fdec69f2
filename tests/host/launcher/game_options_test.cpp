/*
 * Feeds command lines to the option parser and checks the three outcomes: options to play with,
 * text written to the stream with no options returned, or an exception with a one-line message.
 * The fixture supplies the program's name and collects the text.
 */
#include "host/launcher/game_options.h"

#include <sstream>

#include <gmock/gmock.h>

namespace Korvath::Launcher {
namespace {

using namespace testing;

class GameOptionsTest : public Test {
protected:
    std::optional<GameOptions> Parse(std::vector<const char*> arguments) {
        // The parser expects the program's name first, as `main` receives it. The vector is a
        // copy, so the caller's list stays as it was.
        arguments.insert(arguments.begin(), "korvath");
        return ParseGameOptions(static_cast<int>(arguments.size()), arguments.data(), Output);
    }

    std::ostringstream Output;
};

TEST_F(GameOptionsTest, KeepsThePreferencesOfEachServerApart) {
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(Parse({})->PreferencesFile(), "/data/korvath/preferences/embedded.json");

    const auto options = Parse({"--server", "Arena.example:7420", "--data-dir", "/games", "--window", "1024x768"});
    // The server becomes a file name: the host in lower case, with a dash for the colon before the
    // port.
    EXPECT_EQ(options->PreferencesFile(), "/games/preferences/arena.example-7420.json");
    EXPECT_THAT(options->Window, FieldsAre("Korvath", 1024, 768, false));
    // The brackets keep the colons of an IPv6 address apart from the port's, and are dropped from
    // the host.
    EXPECT_THAT(*Parse({"--server", "[::1]:80"})->Server, FieldsAre("::1", 80));
}

TEST_F(GameOptionsTest, AnswersHelpAndVersionWithoutPlaying) {
    EXPECT_FALSE(Parse({"--version"}));
    EXPECT_FALSE(Parse({"--help"}));
    EXPECT_THAT(Output.str(), AllOf(StartsWith("korvath 0."), HasSubstr("--server HOST:PORT")));
}

TEST_F(GameOptionsTest, RefusesABadOptionInOneLine) {
    // In turn: an unknown option, a missing value, no port, no host, a port above 65535, a path as
    // host, a size without height, a window too small, and an empty folder.
    const std::vector<std::vector<const char*>> cases{
        {"--fullscreen"},           {"--server"},
        {"--server", "host"},       {"--server", ":80"},
        {"--server", "host:70000"}, {"--server", "../up:80"},
        {"--window", "1280"},       {"--window", "10x10"},
        {"--data-dir", ""},
    };
    for (const auto& arguments : cases) {
        EXPECT_THAT([&] { (void)Parse(arguments); },
                    ThrowsMessage<ArgumentException>(AllOf(HasSubstr(arguments.front()), Not(HasSubstr("\n")))));
    }
}

TEST_F(GameOptionsTest, AnUnknownOptionPointsToTheHelp) {
    EXPECT_THAT([&] { (void)Parse({"--fullscreen"}); },
                ThrowsMessage<ArgumentException>(AllOf(HasSubstr("--fullscreen"), HasSubstr("--help"))));
}

}  // namespace
}  // namespace Korvath::Launcher
