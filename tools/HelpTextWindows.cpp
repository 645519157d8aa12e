/*
 * Gives the Windows words; HelpTextPosix.cpp defines the same function, so link one.
 */
#include "HelpText.h"

namespace harvoln {

const HelpWords& ThisSystemsHelpWords()
{
    return kWindowsHelpWords;
}

}  // namespace harvoln
