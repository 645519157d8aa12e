/*
 * Turns the argument list into a CommandLine, then joins that with the option files' values into
 * ConnectionSettings. ParseCommandLine hands the table from Options() to ParseOptions, stores each
 * option found through the member pointer of its table entry, and then checks values and
 * combinations, stopping at the first problem. SettleSettings works on the result and fills in
 * what the command line left out. Failures travel as text in a problem field, so a caller has to
 * look there before using the rest.
 */
#include "CommandLine.h"

#include "OptionParser.h"
#include "merge/ConnectionSetup.h"

#include <vector>

namespace harvoln {

namespace {

// Every option: its names (the mysql client's first, ours after), its
// letter, and where its value or flag goes.
struct Option {
    OptionDefinition definition;
    // Each table entry sets either text or flag, not both: the parser tests flag first and
    // otherwise writes through text without a null check.
    std::optional<QString> CommandLine::*text = nullptr;
    bool CommandLine::*flag = nullptr;
    bool aboutOptionFiles = false;  // must come before all other options
};

QStringList Names(const char* names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

const std::vector<Option>& Options()
{
    using enum OptionValue;
    static const std::vector<Option> options = {
        {{Names("host server"), 'h', Required}, &CommandLine::server},
        {{Names("port"), 'P', Required}, &CommandLine::port},
        {{Names("user"), 'u', Required}, &CommandLine::user},
        {{Names("password"), 'p', Optional}, &CommandLine::password},
        {{Names("socket"), 'S', Required}, &CommandLine::socket},
        {{Names("protocol"), 0, Required}, &CommandLine::protocol},
        {{Names("source"), 0, Required}, &CommandLine::source},
        {{Names("target"), 0, Required}, &CommandLine::target},
        {{Names("ssl-ca"), 0, Required}, &CommandLine::sslCa},
        {{Names("ssl-fingerprint"), 0, Required}, &CommandLine::sslFingerprint},
        {{Names("report"), 0, Required}, &CommandLine::report},
        {{Names("verify"), 0, Required}, &CommandLine::verify},
        {{Names("defaults-file"), 0, Required}, &CommandLine::defaultsFile, nullptr, true},
        {{Names("defaults-extra-file"), 0, Required}, &CommandLine::defaultsExtraFile, nullptr, true},
        {{Names("no-defaults"), 0, None}, nullptr, &CommandLine::noDefaults, true},
        {{Names("print-defaults"), 0, None}, nullptr, &CommandLine::printDefaults, true},
        {{Names("dry-run"), 0, None}, nullptr, &CommandLine::dryRun},
        {{Names("allow-repeat"), 0, None}, nullptr, &CommandLine::allowRepeat},
        {{Names("verbose"), 'v', None}, nullptr, &CommandLine::verbose},
        {{Names("help"), '?', None}, nullptr, &CommandLine::help},
        {{Names("version"), 'V', None}, nullptr, &CommandLine::version},
    };
    return options;
}

// Digits only (no sign, no blanks), from 1 to 65535.
bool IsPort(const QString& text)
{
    // The length limit keeps toInt from overflowing. "65536" gets past the digit test and fails
    // the range below, "00080" passes as 80, and "123456" stops here.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

}  // namespace

Parsed ParseCommandLine(const QStringList& arguments)
{
    Parsed parsed;
    CommandLine& line = parsed.line;
    // Hands back a copy of parsed, so the fields filled before the problem go with it.
    const auto fail = [&](const QString& problem) {
        parsed.problem = problem;
        return parsed;
    };
    const std::vector<Option>& options = Options();
    // Built in the order of Options(), because g.definition is used below as an index into that
    // table.
    std::vector<OptionDefinition> definitions;
    for (const Option& option : options)
        definitions.push_back(option.definition);
    const ParsedOptions given = ParseOptions(definitions, arguments);
    if (!given.problem.isEmpty())
        return fail(given.problem);

    std::vector<bool> seen(options.size(), false);
    bool otherSeen = false;
    for (const GivenOption& g : given.given) {
        const Option& option = options[static_cast<std::size_t>(g.definition)];
        // Counted by table entry, not by name: --host followed by --server is a repeat too.
        if (seen[static_cast<std::size_t>(g.definition)])
            return fail(QStringLiteral("opcja %1 podana dwa razy").arg(g.as));
        seen[static_cast<std::size_t>(g.definition)] = true;
        // The mysql client reads its option files before it looks at the
        // rest, and so these only where it does: first.
        if (option.aboutOptionFiles && otherSeen)
            return fail(QStringLiteral("opcja %1 musi stać przed wszystkimi innymi opcjami").arg(g.as));
        // Once set it stays set: "--no-defaults --dry-run" passes, "--dry-run --no-defaults"
        // fails, and several option-file options may follow one another at the start.
        otherSeen = otherSeen || !option.aboutOptionFiles;
        if (option.flag) {
            line.*(option.flag) = true;
            continue;
        }
        // Kept apart from the other text options because a missing value has a meaning here: it
        // asks for the prompt, and both positions are -1 since no argument holds a secret.
        if (option.text == &CommandLine::password) {
            line.askPassword = !g.value;
            line.password = g.value;
            line.passwordWord = g.value ? g.word : -1;
            line.passwordOffset = g.value ? g.valueOffset : -1;
            continue;
        }
        line.*(option.text) = g.value;
    }
    // Leaves before the value checks, so --help works even beside --port=abc; a repeated or
    // misplaced option has already failed above.
    if (line.help || line.version)
        return parsed;
    if (line.port && !IsPort(*line.port))
        return fail(QStringLiteral("port to liczba od 1 do 65535, a podano \"%1\"").arg(*line.port));
    // Stored in upper case because SettleSettings compares it with "SOCKET" exactly, so "socket"
    // works too; the message quotes the word as typed.
    if (line.protocol) {
        const QString protocol = line.protocol->toUpper();
        if (protocol != QLatin1String("TCP") && protocol != QLatin1String("SOCKET"))
            return fail(QStringLiteral("protokół %1 nie jest obsługiwany: --protocol=TCP albo --protocol=SOCKET")
                            .arg(*line.protocol));
        line.protocol = protocol;
    }
    // Printing the defaults needs no databases, so this comes before the check for --source and
    // --target.
    if (line.printDefaults)
        return parsed;
    QStringList missing;
    if (!line.source)
        missing << QStringLiteral("--source");
    if (!line.target)
        missing << QStringLiteral("--target");
    if (!missing.isEmpty())
        return fail(QStringLiteral("brak opcji %1").arg(missing.join(QStringLiteral(", "))));
    // Both values exist once the missing check is passed, which the dereferences rely on.
    if (SameDatabase(*line.source, *line.target))
        return fail(QStringLiteral("baza źródłowa i docelowa to ta sama baza (%1); połączenie bazy z nią samą "
                                   "skopiowałoby ponownie wszystkich klientów")
                        .arg(*line.target));
    return parsed;
}

Settled SettleSettings(const CommandLine& line, const OptionValues& file)
{
    Settled settled;
    ConnectionSettings& settings = settled.settings;
    // Presence decides, not content: an empty value given on the command line still wins over the
    // file's.
    const auto pick = [](const std::optional<QString>& given, const std::optional<QString>& fromFile) {
        return given ? given : fromFile;
    };
    std::optional<QString> server = pick(line.server, file.host);
    const std::optional<QString> user = pick(line.user, file.user);
    const std::optional<QString> port = pick(line.port, file.port);
    // An unset protocol compares unequal to "SOCKET". A socket path alone chooses the socket only
    // when neither the command line nor the file names a server.
    const bool overSocket = line.protocol == QLatin1String("SOCKET") || (!server && line.socket);
    // Over the socket the server is this computer, as for the mysql client.
    if (overSocket && !server)
        server = QStringLiteral("localhost");
    QStringList missing;
    if (!server)
        missing << QStringLiteral("--host");
    if (!user)
        missing << QStringLiteral("--user");
    if (!missing.isEmpty()) {
        settled.problem = QStringLiteral("brak opcji %1 (ani w pliku opcji)").arg(missing.join(QStringLiteral(", ")));
        return settled;
    }
    // ParseCommandLine has already checked a port from the command line, so the message speaks of
    // the option file.
    if (port && !IsPort(*port)) {
        settled.problem = QStringLiteral("port w pliku opcji to liczba od 1 do 65535, a jest tam \"%1\"").arg(*port);
        return settled;
    }
    settings.server = *server;
    settings.user = *user;
    settings.port = port.value_or(QStringLiteral("3306"));
    // An option not given becomes an empty string, the same as one given empty.
    settings.source = line.source.value_or(QString());
    settings.target = line.target.value_or(QString());
    settings.sslCa = line.sslCa.value_or(QString());
    settings.sslFingerprint = line.sslFingerprint.value_or(QString());
    settings.socket = line.socket.value_or(QString());
    settings.protocol = line.protocol.value_or(QString());
    return settled;
}

QString DefaultsAsArguments(const OptionValues& file)
{
    QStringList words;
    if (file.host)
        words << QStringLiteral("--host=") + *file.host;
    if (file.port)
        words << QStringLiteral("--port=") + *file.port;
    if (file.user)
        words << QStringLiteral("--user=") + *file.user;
    // Only the presence of a password shows, with a mask of fixed length.
    if (file.password)
        words << QStringLiteral("--password=*****");
    return words.join(QLatin1Char(' '));
}

}  // namespace harvoln
