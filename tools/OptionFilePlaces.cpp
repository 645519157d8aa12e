/*
 * Turns the system's folders and the command line's choices into the list of option files to read,
 * without looking at the disk. Later files win, so the order of the calls to add is the order of
 * precedence.
 */
#include "OptionFilePlaces.h"

namespace harvoln {

std::vector<OptionFilePlace> OptionFilePlaces(const OptionFileFolders& folders, bool noDefaults,
                                              const std::optional<QString>& defaultsFile,
                                              const std::optional<QString>& extraFile)
{
    std::vector<OptionFilePlace> places;
    if (noDefaults)
        return places;
    if (defaultsFile) {
        places.push_back({*defaultsFile, true});
        return places;
    }
    // Windows' names of files are the same in any case.
    const Qt::CaseSensitivity sameName =
        folders.separator == QLatin1Char('\\') ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto add = [&](const QString& path, bool named) {
        // A file met twice (the program in C:\) is read once.
        for (const OptionFilePlace& place : places)
            if (!named && place.path.compare(path, sameName) == 0)
                return;
        places.push_back({path, named});
    };
    for (QString folder : folders.systemFolders) {
        if (folder.isEmpty())
            continue;
        // "C:\" becomes "C:", so that joining gives C:\my.ini and not C:\\my.ini, which the
        // comparison in add would take for another file.
        while (folder.endsWith(folders.separator))
            folder.chop(1);
        for (const char* name : {"my.ini", "my.cnf"})
            add(folder + folders.separator + QLatin1String(name), false);
    }
    // A named file is added even when already listed, so it keeps its later place and must exist.
    if (extraFile)
        add(*extraFile, true);
    if (!folders.userFile.isEmpty())
        add(folders.userFile, false);
    return places;
}

}  // namespace harvoln
