// Build step: expands the chat skill templates into their finished texts.
//
// usage: folvyn_skillgen <templates folder> <output folder>
// Fails (exit status 1, the reason on standard error) for an unknown
// placeholder or a fixture that no longer shows what a template quotes.

#include "skills/skills.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: folvyn_skillgen <templates folder> <output folder>\n";
        return 2;
    }
    try {
        folvyn::skills::write_skill_texts(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "folvyn_skillgen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
