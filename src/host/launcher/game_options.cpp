/*
 * Turns the command line into GameOptions, or into one ArgumentException with a line for the
 * player. CLI11 only sorts the options into optional strings; the helpers here then check the
 * address, the window and the folder, and an absent option takes its default.
 */
#include "host/launcher/game_options.h"

#include <cctype>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Launcher {
namespace {

constexpr int MaxPort = 65535;
constexpr int MinWindowSide = 320;
constexpr int MaxWindowSide = 8192;

/// The two sides of the last `separator`; the second is empty when there is none.
std::pair<std::string, std::string> SplitAtLast(const std::string& text, char separator) {
    const auto at = text.rfind(separator);
    return {text.substr(0, at), at == std::string::npos ? "" : text.substr(at + 1)};
}

App::LaunchSettings::Address ParseAddress(const std::string& text) {
    // Splitting at the last colon leaves the colons inside a bracketed IPv6 host alone;
    // 'myhost:8080' gives 'myhost' and 8080.
    auto [host, portText] = SplitAtLast(text, ':');
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    }
    // The host becomes part of a file name.
    const auto isHostLetter = [](unsigned char letter) {
        // isalnum needs a value that is not negative, hence the unsigned letter. Neither a slash
        // nor a space gets through, so PreferencesFile stays a single name in its folder.
        return std::isalnum(letter) ||
               std::string_view(".-_:").find(static_cast<char>(letter)) != std::string_view::npos;
    };
    // What is no number becomes 0, which the range below refuses.
    const int port = Numbers::TryParseInt(portText).value_or(0);
    if (host.empty() || !std::ranges::all_of(host, isHostLetter) || port < 1 || port > MaxPort) {
        throw ArgumentException(fmt::format("--server takes HOST:PORT, not '{}'.", text));
    }
    // One server typed in different cases keeps one preferences file.
    return {Text::ToLower(host), port};
}

Desktop::WindowSettings ParseWindow(const std::string& text) {
    const auto side = [&](const std::string& number) {
        const int pixels = Numbers::TryParseInt(number).value_or(0);
        if (pixels < MinWindowSide || pixels > MaxWindowSide) {
            throw ArgumentException(fmt::format("--window takes WIDTHxHEIGHT, each from {} to {}, not '{}'.",
                                                MinWindowSide, MaxWindowSide, text));
        }
        return pixels;
    };
    // '800' alone leaves the height empty, which reads as 0 and is refused.
    const auto [width, height] = SplitAtLast(text, 'x');
    return {.Width = side(width), .Height = side(height)};
}

std::filesystem::path DefaultDataFolder() {
    // A relative path is passed over, as the XDG standard asks, and so is an empty one.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return std::filesystem::path(data) / "korvath";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local/share/korvath";
    }
    throw ArgumentException("There is no home folder to keep the game in; name a folder with --data-dir.");
}

}  // namespace

std::filesystem::path GameOptions::PreferencesFile() const {
    // A server's file ends in its port, as in 'myhost-8080.json', so none can clash with
    // 'embedded.json'.
    return DataFolder / "preferences" /
           (Server ? fmt::format("{}-{}.json", Server->Host, Server->Port) : "embedded.json");
}

std::optional<GameOptions> ParseGameOptions(int count, const char* const* arguments, std::ostream& output) {
    std::optional<std::string> server;
    std::optional<std::string> window;
    std::optional<std::string> dataFolder;

    CLI::App parser("Build a squad of robots and send it into battle.", "korvath");
    parser.set_version_flag("--version", "korvath " KORVATH_VERSION);
    parser.add_option("--server", server, "Play on this server instead of the built-in one")->type_name("HOST:PORT");
    parser.add_option("--data-dir", dataFolder, "Keep the saved game here (~/.local/share/korvath)")->type_name("DIR");
    parser.add_option("--window", window, "The window's size in points (1280x720)")->type_name("WxH");
    // CLI11 reports help and version as exceptions too. Success and ExtrasError are both kinds of
    // ParseError, so they must be caught before it.
    try {
        parser.parse(count, arguments);
    } catch (const CLI::Success& request) {
        parser.exit(request, output);
        return std::nullopt;
    } catch (const CLI::ExtrasError& error) {
        throw ArgumentException(fmt::format("{}. See korvath --help for the options.", error.what()));
    } catch (const CLI::ParseError& error) {
        throw ArgumentException(error.what());
    }
    // The server refuses an empty name too; taken here as the default folder, it would hide a script's mistake.
    if (dataFolder && dataFolder->empty()) {
        throw ArgumentException("The data folder must be named: --data-dir takes DIR.");
    }

    // A folder given by name is made absolute now, so a later change of the working directory
    // cannot move it.
    return GameOptions{
        .Server = server ? std::optional(ParseAddress(*server)) : std::nullopt,
        .DataFolder = dataFolder ? std::filesystem::absolute(*dataFolder) : DefaultDataFolder(),
        .Window = window ? ParseWindow(*window) : Desktop::WindowSettings{},
    };
}

}  // namespace Korvath::Launcher
