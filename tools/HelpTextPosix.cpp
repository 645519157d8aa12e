/*
 * Gives the Posix words; HelpTextWindows.cpp defines the same function, so link one.
 */
#include "HelpText.h"

namespace harvoln {

const HelpWords& ThisSystemsHelpWords()
{
    return kPosixHelpWords;
}

}  // namespace harvoln
