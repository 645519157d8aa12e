#pragma once
// The arguments of harvoln-merge, checked before anything connects, in the
// mysql client's forms (-h HOST, -uUSER, --port=PORT, -p ...) with the
// program's own names (--server) as aliases: every wrong call is told in
// one line, and exits with code 2.
#include "OptionFile.h"

#include "merge/MergeView.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace harvoln {

struct CommandLine {
    // As given.
    std::optional<QString> server;
    std::optional<QString> port;
    std::optional<QString> source;
    std::optional<QString> target;
    std::optional<QString> user;
    std::optional<QString> sslCa;
    std::optional<QString> sslFingerprint;
    std::optional<QString> socket;
    std::optional<QString> protocol;  // "TCP" or "SOCKET", upper case
    std::optional<QString> defaultsFile;
    std::optional<QString> defaultsExtraFile;
    std::optional<QString> report;
    // -pSECRET or --password=SECRET: anyone who lists the processes can
    // read it; the program warns and hides it from the list where it can.
    std::optional<QString> password;
    qsizetype passwordWord = -1;    // the argument that holds it
    qsizetype passwordOffset = -1;  // where in that argument it starts
    bool askPassword = false;       // -p or --password alone: always asked for
    bool noDefaults = false;
    bool printDefaults = false;
    std::optional<QString> verify;  // a merge group's key or name
    bool dryRun = false;
    bool allowRepeat = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct Parsed {
    CommandLine line;
    QString problem;  // one line; empty: a right call
};

// The arguments after the program's name. An option given twice (under
// any of its names) is a wrong call; so are the options about option files
// anywhere but before all others, as the mysql client has them.
Parsed ParseCommandLine(const QStringList& arguments);

struct Settled {
    ConnectionSettings settings;  // the password not yet in it
    QString problem;              // empty: the run may start
};

// The command line over the option file's values: the command line wins.
// Checks what a run needs: server, user, both databases, a port from 1 to
// 65535, and a source that is not the target.
Settled SettleSettings(const CommandLine& line, const OptionValues& file);

// What --print-defaults shows: the options the option files give, as the
// mysql client shows them, the password masked.
QString DefaultsAsArguments(const OptionValues& file);

}  // namespace harvoln
