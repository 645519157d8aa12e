#pragma once
// Where the option files are and in which order they are read, as this
// system's mysql client reads them. The folders come from the system
// (OptionFilePlacesPosix.cpp, OptionFilePlacesWindows.cpp); the order is
// the same code on every system.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace harvoln {

struct OptionFileFolders {
    // Each read for my.ini, then my.cnf. Windows: its own folder, C:\ and
    // the program's folder; none elsewhere.
    QStringList systemFolders;
    QString userFile;  // ~/.my.cnf, %USERPROFILE%\.my.cnf; empty: none
    QChar separator = QLatin1Char('/');
};

// This system's, read when the program starts.
OptionFileFolders ThisSystemsOptionFileFolders();

struct OptionFilePlace {
    QString path;
    bool named = false;  // given on the command line: must be there
};

// The files in the order read, a later one's values winning: with
// `noDefaults` none; with `defaultsFile` that one alone; else each system
// folder's my.ini and my.cnf, then `extraFile`, then the user's file.
std::vector<OptionFilePlace> OptionFilePlaces(const OptionFileFolders& folders, bool noDefaults,
                                              const std::optional<QString>& defaultsFile,
                                              const std::optional<QString>& extraFile);

}  // namespace harvoln
