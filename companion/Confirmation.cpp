/*
 * Asks for a yes through any input stream and can supply the terminal as that stream. A null from
 * openTerminalInput has to be handled by the caller, since readYes takes a reference.
 */
#include "companion/Confirmation.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "companion/Console.h"

namespace companion {

bool readYes(std::istream& in)
{
    std::string answer;
    if (!std::getline(in, answer))
        return false;
    // Blanks around the answer and a line end from a Windows console do not count.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), blank));
    // Searching from the back, base() is the position just past the last non-blank, so "yes \r" is
    // cut to "yes".
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), blank).base(), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer.empty() || answer == "y" || answer == "yes";
}

std::unique_ptr<std::istream> openTerminalInput()
{
    auto terminal = std::make_unique<std::ifstream>(terminalInputName());
    if (!terminal->is_open())
        return nullptr;
    return terminal;
}

} // namespace companion
