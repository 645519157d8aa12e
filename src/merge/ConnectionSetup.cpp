#include "merge/ConnectionSetup.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Cp1250.h"
#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QStringList>
#include <utility>

namespace harvoln {

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

bool SameDatabase(const QString& source, const QString& target)
{
    const QString trimmed = TrimBlanks(source);
    return !trimmed.isEmpty() && trimmed.compare(target, Qt::CaseInsensitive) == 0;
}

QString ShownFailure(const QString& message, const QString& password)
{
    if (password.isEmpty() || !message.contains(password))
        return message;
    return QStringLiteral(
        "Treść komunikatu została pominięta, bo zawiera hasło w całości (serwer nie ma powodu "
        "go pokazywać; może to nie być serwer, za który się podaje).");
}

namespace {

// Shows a dialog from inside a catch block; a dialog that fails itself must
// not take the set-up down with it.
void ShowErrorDialogQuietly(MergeView& view, const QString& text, const FailureDetails& details = {})
{
    try {
        view.ShowErrorDialog(text, details);
    } catch (...) {
    }
}

// Why the set-up failed, for the dialog's details: the server's or the
// client library's message, unless the whole message holds the password.
FailureDetails FailureReason(std::exception_ptr failure, const QString& password)
{
    const QString message = ExceptionMessage(failure);
    const QString shown = ShownFailure(message, password);
    return {shown, shown == message ? OwnExceptionMessage(failure) : shown};
}

QString Password(const ConnectionSettings& settings)
{
    return settings.passwordAsGiven ? settings.password : TrimBlanks(settings.password);
}

const QString kSetUpFailed = QStringLiteral("Błąd połączenia! Operacja przerwana.");

// One line for every field whose text the cp1250 connection cannot carry,
// naming the field and its first such character; empty when none. Never
// the password's: it goes as UTF-8 then, and is not to be shown.
QString FieldsOutsideCp1250(const ConnectionSettings& settings)
{
    const std::pair<const QString&, const QString&> fields[] = {
        {kServerCaption, settings.server}, {kPortCaption, settings.port}, {kSourceCaption, settings.source},
        {kTargetCaption, settings.target}, {kUserCaption, settings.user},
    };
    QStringList lines;
    for (const auto& [caption, text] : fields) {
        const QString outside = FirstOutsideCp1250(text);
        if (!outside.isEmpty())
            lines << QStringLiteral("Pole „%1” zawiera znak, którego nie obsługuje kodowanie cp1250: %2")
                         .arg(caption, outside);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

bool NawiazPolaczenie(MergeView& view)
{
    bool result = false;
    ConnectionSettings settings;
    try {
        settings = view.Settings();
        if (Dc1 == nullptr)
            throw Exception(QStringLiteral("Brak połączenia z bazą danych."));

        Dc1->Close();
        // A name with '?' in place of a letter could name another database:
        // nothing is sent, and no name is changed.
        if (const QString refusal = FieldsOutsideCp1250(settings); !refusal.isEmpty()) {
            ShowErrorDialogQuietly(view, refusal);
            try {
                view.LogAddLine(kSetUpFailed);
            } catch (...) {
            }
            return false;
        }
        QStringList& params = Dc1->Params();
        params.clear();
        params << QStringLiteral("DriverID=MySQL") << QStringLiteral("CharacterSet=cp1250")
               << QStringLiteral("Server=") + TrimBlanks(settings.server)
               << QStringLiteral("Port=") + TrimBlanks(settings.port)
               << QStringLiteral("Database=") + TrimBlanks(settings.source)
               << QStringLiteral("User_Name=") + TrimBlanks(settings.user)
               << QStringLiteral("Password=") + Password(settings);
        // Only when asked for: the list is otherwise the one it always was.
        if (!settings.sslCa.isEmpty())
            params << QStringLiteral("SslCa=") + settings.sslCa;
        if (!settings.sslFingerprint.isEmpty())
            params << QStringLiteral("SslFingerprint=") + settings.sslFingerprint;
        if (!settings.socket.isEmpty())
            params << QStringLiteral("Socket=") + settings.socket;
        if (!settings.protocol.isEmpty())
            params << QStringLiteral("Protocol=") + settings.protocol;
        Dc1->Open();
        Database = Dc1;

        // Opened for the access it proves: the rows are not read, and none is
        // held (a million customers would cost the client 150 MiB).
        OpenQueryKeepingNoRows(QStringLiteral("select 1 from Userdb"));
        view.LogAddLine(QStringLiteral("Podłączenie do żródlowej OK"));
        result = true;
    } catch (...) {
        ShowErrorDialogQuietly(view, QStringLiteral("Nie mogę się połączyć z bazą danych (żródłową)"),
                               FailureReason(std::current_exception(), Password(settings)));
        result = false;
    }

    BazaDocelowa = settings.target;
    try {
        OpenQueryKeepingNoRows(QStringLiteral("select 1 from ") + QuotedTarget() + QStringLiteral(".Userdb"));
        view.LogAddLine(QStringLiteral("Podłączenie do docelowej OK"));
    } catch (...) {
        ShowErrorDialogQuietly(view, QStringLiteral("Nie mogę się połączyć z bazą danych (docelową)"),
                               FailureReason(std::current_exception(), Password(settings)));
        result = false;
    }

    if (!result) {
        try {
            view.LogAddLine(kSetUpFailed);
        } catch (...) {
        }
    }
    return result;
}

}  // namespace harvoln
