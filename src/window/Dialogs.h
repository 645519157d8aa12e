#pragma once
// Every dialog of the program goes through here, so that tests can record
// them instead of showing them. The real dialogs are message boxes: modal,
// or, for a notice that must not hold up what runs, shown without waiting.
#include <QString>

namespace harvoln {

enum TMsgDlgType { mtWarning, mtError, mtInformation };
enum TMsgDlgBtn { mbOK, mbYes, mbClose };

struct DialogRequest {
    QString caption;
    QString text;
    TMsgDlgType type = mtInformation;
    TMsgDlgBtn button = mbOK;
    bool stayOnTop = false;  // kept above every other window
    // False: Show returns at once and the box stays until the operator
    // closes it. A modal box handles events in a loop of its own until then,
    // so whatever called it (a run holding its transaction) stands still.
    bool waitForOperator = true;
    // Behind the box's details button: why it came to this (the server's
    // message of a failed login), when there is more to say.
    QString details{};
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the dialog and returns when the operator has closed it (or at
    // once, see DialogRequest::waitForOperator).
    virtual void Show(const DialogRequest& request) = 0;
    // A question with the buttons "Tak" and "Nie", "Nie" the default and
    // the answer to Escape or to closing the box; true for "Tak". Unless
    // replaced, shown as Show shows it and answered "Nie".
    virtual bool Ask(const DialogRequest& request)
    {
        Show(request);
        return false;
    }
};

// The dialogs in use: the real ones unless replaced.
Dialogs& CurrentDialogs();
// Replaces the dialogs in use (nullptr: the real ones again); returns the
// former replacement (nullptr when the real ones were in use). Not owned.
Dialogs* SetDialogs(Dialogs* dialogs);

// A message dialog of a kind with one button, captioned with the
// application's title; details, when given, behind its details button.
void MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgBtn button, const QString& details = QString());
// The same without waiting for the operator: returns at once. The same
// notice shown again while its box is still open brings that box up.
void MessageDlgWithoutWaiting(const QString& text, TMsgDlgType type, TMsgDlgBtn button);

// A question of a kind, captioned with the application's title, answered
// "Tak" (true) or "Nie"; "Nie" is the default and the answer to Escape.
bool MessageDlgYesNo(const QString& text, TMsgDlgType type);

// The database error dialog: caption "Błąd bazy danych", error sign, one OK
// button, kept above other windows.
void ShowDatabaseErrorDialog(const QString& message);

// A message box with the error sign and one OK button.
void ShowErrorBox(const QString& caption, const QString& text);

// The application's title: caption of plain message boxes and of the
// standard failure display.
QString ApplicationTitle();

// What a message box shows of a text: all of it, or, for a text longer than
// 40 lines or 3000 characters (a failing statement that writes a batch of
// rows names thousands of values), its head followed by "…"; the box then
// offers the whole text, scrollable, behind its details button.
QString DialogHead(const QString& text);

}  // namespace harvoln
