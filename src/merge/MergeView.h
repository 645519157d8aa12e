#pragma once
// What the merge core needs of the window: the six fields, the log, the
// merge button, the event pump and the error dialog. TForm1 implements it;
// tests and the benchmark use their own.
#include <QString>

namespace harvoln {

// The six connection fields, read at the moment of the set-up.
struct ConnectionSettings {
    QString server;    // LabeledEdit1
    QString port;      // LabeledEdit2
    QString source;    // LabeledEdit3
    QString user;      // LabeledEdit4
    QString password;  // LabeledEdit5
    QString target;    // LabeledEdit6
    // Checks of the server's certificate, not fields of the window: given
    // where the program starts (options of harvoln-merge, the environment
    // of the window). Empty: not checked.
    QString sslCa{};           // a CA file (PEM)
    QString sslFingerprint{};  // the certificate's SHA-1 fingerprint, hex
    // How to reach a server on this computer, as the mysql client's
    // --socket and --protocol; empty: the client library's way.
    QString socket{};
    QString protocol{};  // "TCP" or "SOCKET"
    // The password as given, blanks around it included, as the mysql
    // client takes it (harvoln-merge); the window's field is trimmed like
    // the other four.
    bool passwordAsGiven = false;
};

// Why a login failed, for its error dialog.
struct FailureDetails {
    QString message;     // the failure's whole message
    QString serverLine;  // the server's (or the client library's) own line of it
};

class MergeView {
public:
    virtual ~MergeView() = default;

    virtual ConnectionSettings Settings() const = 0;

    // The log. Its whole text is a list of lines, each added line ending
    // with a line break; "\r\n" inside a text is a line break.
    virtual void LogClear() = 0;
    // Adds a line: the text then ends with a line break.
    virtual void LogAddLine(const QString& line) = 0;
    // Appends to the end of the whole text (no line break of its own).
    virtual void LogAppend(const QString& text) = 0;
    virtual void LogRepaint() = 0;

    // Lets the window handle the events waiting for it.
    virtual void ProcessEvents() = 0;

    virtual void SetMergeButtonEnabled(bool enabled) = 0;

    // Copied customers whose opening balances and contracts are written, of
    // all; after every batch. The window shows its progress marks instead.
    virtual void ReportProgress(long long done, long long total)
    {
        (void)done;
        (void)total;
    }

    // A message dialog of the error kind with one OK button; details, when
    // given (why a login failed), one click away in the window (the whole
    // message) and on the lines after the text on the command line (the
    // server's line).
    virtual void ShowErrorDialog(const QString& text, const FailureDetails& details) = 0;
    void ShowErrorDialog(const QString& text) { ShowErrorDialog(text, FailureDetails{}); }

    // The source's customers are in the target already, from an earlier
    // merge (`found` tells where): true lets the run copy them again. The
    // window asks the operator ("Nie" unless they say "Tak"); the command
    // line answers as its options say. Unless told otherwise, a repeat is
    // refused.
    virtual bool AllowRepeat(const QString& found)
    {
        (void)found;
        return false;
    }
};

}  // namespace harvoln
