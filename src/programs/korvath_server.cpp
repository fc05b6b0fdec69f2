#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "backend/serialization/serializer.h"
#include "game_model/catalog/catalog_cache.h"
#include "host/server/local_server.h"

int main(int argc, char** argv) {
    Korvath::Server::LocalServerSettings settings{.DataFolder = "korvath-server-data", .Port = 7420};
    CLI::App options("The game server of Korvath, on this machine only.", "korvath-server");
    options.option_defaults()->always_capture_default();
    options.add_option("--port", settings.Port, "The port to listen on; 0 picks a free one")
        ->check(CLI::Range(0, 65535));
    options.add_option("--data-dir", settings.DataFolder, "Where the players are kept");
    options.add_option("--catalog", settings.CatalogFolder, "A folder of catalog files to use for the game's own");
    options.add_flag("--developer", settings.IsDeveloper, "Accept cheats and free loot boxes");
    CLI11_PARSE(options, argc, argv);

    // Blocked before any thread starts, so that only `sigwait` receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // This server reads its catalog once, and its version is drawn from the files, so each version is one catalog:
    // the typed catalog that every login and command reads is then made once rather than for each of them.
    Korvath::GameModel::CatalogCache::Enabled = true;
    // The parser writes a line for each request that holds text which is not UTF-8, and the request is answered all
    // the same: the line would let any client fill this program's error output, and block the worker once nobody
    // reads it.
    Korvath::Backend::Serializer::RouteRuntimeLog(nullptr);

    try {
        const Korvath::Server::LocalServer server(settings);
        std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "korvath-server: " << error.what() << '\n';
        return 1;
    }
}
