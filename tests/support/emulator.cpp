/*
 * Splits the KESTREL_TEST_EMULATOR string at each '|' into command words, dropping empty pieces,
 * so an empty setting yields no words.
 */
#include "tests/support/emulator.h"

#include <sstream>

namespace kt {

std::vector<std::string> emulatorWords() {
    std::vector<std::string> words;
    std::stringstream in(KESTREL_TEST_EMULATOR);
    for (std::string word; std::getline(in, word, '|');)
        if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace kt
