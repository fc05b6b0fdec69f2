/*
 * Parses the command line and plays the game, turning a standard exception into a message and a
 * failing exit code.
 */
#include <cstdlib>
#include <iostream>

#include "host/launcher/play.h"

int main(int count, char** arguments) {
    using namespace Korvath::Launcher;
    try {
        // Without options there is nothing to play, which still counts as success.
        if (const auto options = ParseGameOptions(count, arguments, std::cout)) {
            Play(*options);
        }
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "korvath: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
