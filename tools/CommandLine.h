#pragma once
// The arguments of harvoln-merge, checked before anything connects: every
// wrong call is told with the usage and exit code 2.
#include "OptionFile.h"

#include "merge/MergeView.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace harvoln {

struct CommandLine {
    // As given; the password is never among them.
    std::optional<QString> server;
    std::optional<QString> port;
    std::optional<QString> source;
    std::optional<QString> target;
    std::optional<QString> user;
    std::optional<QString> sslCa;
    std::optional<QString> sslFingerprint;
    std::optional<QString> defaultsFile;
    std::optional<QString> report;
    std::optional<QString> verify;  // a merge group's key or name
    bool dryRun = false;
    bool allowRepeat = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct Parsed {
    CommandLine line;
    QString problem;  // empty: a right call
};

// The arguments after the program's name. "--name value" and
// "--name=value" alike; an option given twice is a wrong call.
Parsed ParseCommandLine(const QStringList& arguments);

struct Settled {
    ConnectionSettings settings;  // the password not yet in it
    QString problem;              // empty: the run may start
};

// The command line over the option file's values: the command line wins.
// Checks what a run needs: server, user, both databases, a port from 1 to
// 65535, and a source that is not the target.
Settled SettleSettings(const CommandLine& line, const OptionValues& file);

}  // namespace harvoln
