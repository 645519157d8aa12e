#include "CommandLine.h"

#include "merge/ConnectionSetup.h"

#include <algorithm>
#include <iterator>

namespace harvoln {

namespace {

struct ValueOption {
    const char* name;
    std::optional<QString> CommandLine::*field;
};

const ValueOption kValueOptions[] = {
    {"--server", &CommandLine::server},
    {"--port", &CommandLine::port},
    {"--source", &CommandLine::source},
    {"--target", &CommandLine::target},
    {"--user", &CommandLine::user},
    {"--ssl-ca", &CommandLine::sslCa},
    {"--ssl-fingerprint", &CommandLine::sslFingerprint},
    {"--defaults-file", &CommandLine::defaultsFile},
    {"--report", &CommandLine::report},
};

struct FlagOption {
    const char* name;
    bool CommandLine::*field;
};

const FlagOption kFlags[] = {
    {"--dry-run", &CommandLine::dryRun}, {"--verbose", &CommandLine::verbose}, {"--help", &CommandLine::help},
    {"-h", &CommandLine::help},          {"--version", &CommandLine::version},
};

// Digits only (no sign, no blanks), from 1 to 65535.
bool IsPort(const QString& text)
{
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
    QStringList seen;
    const auto fail = [&](const QString& problem) {
        parsed.problem = problem;
        return parsed;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const qsizetype equals = argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (name == QLatin1String("--password"))
            return fail(
                QStringLiteral("hasła nie podaje się w wierszu poleceń (widać je na liście procesów); ustaw "
                               "HARVOLN_PASSWORD, zapisz je w pliku opcji albo wpisz je, gdy program zapyta"));
        // -h and --help are one option.
        const QString canonical = name == QLatin1String("-h") ? QStringLiteral("--help") : name;
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const FlagOption& o) { return name == QLatin1String(o.name); });
        const auto valued = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                         [&](const ValueOption& o) { return name == QLatin1String(o.name); });
        if (flag == std::end(kFlags) && valued == std::end(kValueOptions))
            return fail(QStringLiteral("nieznana opcja %1").arg(argument));
        if (seen.contains(canonical))
            return fail(QStringLiteral("opcja %1 podana dwa razy").arg(canonical));
        seen << canonical;
        if (flag != std::end(kFlags)) {
            if (equals >= 0)
                return fail(QStringLiteral("opcja %1 nie przyjmuje wartości").arg(name));
            line.*(flag->field) = true;
            continue;
        }
        if (equals >= 0) {
            line.*(valued->field) = argument.mid(equals + 1);
            continue;
        }
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("opcja %1 wymaga wartości").arg(name));
        line.*(valued->field) = arguments[++i];
    }
    if (line.port && !IsPort(*line.port))
        return fail(QStringLiteral("port to liczba od 1 do 65535, a podano \"%1\"").arg(*line.port));
    if (line.help || line.version)
        return parsed;
    QStringList missing;
    if (!line.source)
        missing << QStringLiteral("--source");
    if (!line.target)
        missing << QStringLiteral("--target");
    if (!missing.isEmpty())
        return fail(QStringLiteral("brak opcji %1").arg(missing.join(QStringLiteral(", "))));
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
    const auto pick = [](const std::optional<QString>& given, const std::optional<QString>& fromFile) {
        return given ? given : fromFile;
    };
    const std::optional<QString> server = pick(line.server, file.host);
    const std::optional<QString> user = pick(line.user, file.user);
    const std::optional<QString> port = pick(line.port, file.port);
    QStringList missing;
    if (!server)
        missing << QStringLiteral("--server");
    if (!user)
        missing << QStringLiteral("--user");
    if (!missing.isEmpty()) {
        settled.problem = QStringLiteral("brak opcji %1 (ani w pliku opcji)").arg(missing.join(QStringLiteral(", ")));
        return settled;
    }
    if (port && !IsPort(*port)) {
        settled.problem = QStringLiteral("port w pliku opcji to liczba od 1 do 65535, a jest tam \"%1\"").arg(*port);
        return settled;
    }
    settings.server = *server;
    settings.user = *user;
    settings.port = port.value_or(QStringLiteral("3306"));
    settings.source = line.source.value_or(QString());
    settings.target = line.target.value_or(QString());
    settings.sslCa = line.sslCa.value_or(QString());
    settings.sslFingerprint = line.sslFingerprint.value_or(QString());
    return settled;
}

}  // namespace harvoln
