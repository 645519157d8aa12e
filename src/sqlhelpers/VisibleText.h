#pragma once
// Texts from outside (a server's messages, names and values of the billing
// data) shown where a terminal or a reader would act on their control
// characters: an escape sequence clears the screen, a carriage return or a
// right-to-left mark makes a line say something else.
#include <QString>

namespace harvoln {

// Every control character shown as what it is, e.g. "\x1b", "\x7f", "\u202e":
// those of ASCII and Latin-1 and Unicode's marks that change the direction or
// the breaking of lines. Line breaks (LF, and CR directly before LF) and tabs
// stay as they are; so does everything else, backslashes included.
QString ShowControlCharacters(const QString& text);

}  // namespace harvoln
