#pragma once
// What harvoln-merge --help says, in the words of the system it runs on:
// where the option files are, how a file is kept for its owner, how a run
// is stopped. Both systems' words are here, so that each is checked
// anywhere; HelpTextPosix.cpp and HelpTextWindows.cpp say which is this
// system's.
#include <QString>

namespace harvoln {

struct HelpWords {
    QString optionFileOptions;  // --defaults-file and --defaults-extra-file
    QString optionFilePlaces;   // which files are read, when more than one
    QString passwordFile;       // the end of the sentence on the password
    QString stopping;           // the exit codes of a stopped run
};

extern const HelpWords kPosixHelpWords;
extern const HelpWords kWindowsHelpWords;

const HelpWords& ThisSystemsHelpWords();

QString HelpText(const HelpWords& words);

}  // namespace harvoln
