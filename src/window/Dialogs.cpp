/*
 * Shows messages, errors and yes/no questions through a replaceable Dialogs object, by default one
 * built on QMessageBox. The free routines fill a DialogRequest and hand it to CurrentDialogs, so
 * SetDialogs redirects them all at one point. The default object puts a shortened head of the text
 * in the box and the whole text behind its details button. Boxes that do not wait are remembered,
 * so that the same message is not opened twice.
 */
#include "window/Dialogs.h"

#include "window/Seam.h"

#include "sqlhelpers/VisibleText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace harvoln {

namespace {

class MessageBoxDialogs : public Dialogs {
public:
    void Show(const DialogRequest& request) override
    {
        if (!request.waitForOperator) {
            ShowWithoutWaiting(request);
            return;
        }
        // Lives on the stack because exec() returns only when the operator has closed the box.
        QMessageBox box(Icon(request.type), request.caption, DialogHead(request.text), Button(request.button),
                        QApplication::activeWindow());
        Prepare(box, request);
        box.exec();
    }

    bool Ask(const DialogRequest& request) override
    {
        QMessageBox box(Icon(request.type), request.caption, DialogHead(request.text), QMessageBox::NoButton,
                        QApplication::activeWindow());
        Prepare(box, request);
        QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
        // No is both the default and the escape button, so Enter pressed straight away, Escape or
        // closing the window all count as a refusal.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        // Compared by pointer with the button added above; anything but Tak answers false.
        return box.clickedButton() == yes;
    }

private:
    // Must be called before the box is shown and after its text is set: it compares that text with
    // the request's, and changing a window flag hides a window already visible.
    static void Prepare(QMessageBox& box, const DialogRequest& request)
    {
        // The whole text, scrollable, and why it came to this, one click
        // away.
        QStringList detailed;
        // They differ only when DialogHead shortened the text; a short one is not repeated in the
        // details.
        if (box.text() != request.text)
            detailed << request.text;
        if (!request.details.isEmpty())
            detailed << request.details;
        if (!detailed.isEmpty())
            box.setDetailedText(detailed.join(QStringLiteral("\n\n")));
        if (request.stayOnTop)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

    void ShowWithoutWaiting(const DialogRequest& request)
    {
        // Pressing again (closing the window again) brings up the box
        // already open rather than piling up copies.
        for (const QPointer<QMessageBox>& open : open_) {
            // A QPointer turns null when its box is deleted, hence the first test. The full text
            // is compared rather than the box's own, since two long messages may share the same
            // head.
            if (open && open->windowTitle() == request.caption && open->property(kFullText) == request.text) {
                open->raise();
                open->activateWindow();
                return;
            }
        }
        auto* box = new QMessageBox(Icon(request.type), request.caption, DialogHead(request.text),
                                    Button(request.button), QApplication::activeWindow());
        Prepare(*box, request);
        box->setProperty(kFullText, request.text);
        // Nothing here deletes the box: Qt does so when it is closed, and its entry in open_ then
        // becomes null.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        // Entries of closed boxes are swept out whenever a new box is added, which keeps the list
        // from growing with every message shown.
        open_.erase(std::remove_if(open_.begin(), open_.end(), [](const auto& open) { return open.isNull(); }),
                    open_.end());
        open_.push_back(box);
    }

    // Name of the dynamic property that holds a box's unshortened text for the comparison above.
    static constexpr const char* kFullText = "harvolnFullText";
    std::vector<QPointer<QMessageBox>> open_;

    static QMessageBox::Icon Icon(TMsgDlgType type)
    {
        switch (type) {
            case mtWarning:
                return QMessageBox::Warning;
            case mtError:
                return QMessageBox::Critical;
            case mtInformation:
                break;
        }
        return QMessageBox::Information;
    }

    static QMessageBox::StandardButton Button(TMsgDlgBtn button)
    {
        switch (button) {
            case mbYes:
                return QMessageBox::Yes;
            case mbClose:
                return QMessageBox::Close;
            case mbOK:
                break;
        }
        return QMessageBox::Ok;
    }
};

// Defined before seam, which is built from it: objects in one source file are initialised in the
// order they are written.
MessageBoxDialogs realDialogs;
Seam<Dialogs> seam(realDialogs);

}  // namespace

// Keeps at most 40 lines and 3000 UTF-16 units, so that a long message does not make a box taller
// than the screen.
QString DialogHead(const QString& text)
{
    constexpr int kLines = 40;
    constexpr int kCharacters = 3000;
    QString head = text.left(kCharacters);
    qsizetype end = -1;
    for (int line = 0; line < kLines; ++line) {
        // Each pass finds the next line feed, starting from index 0 because end begins at -1. For
        // 50 lines, end stops at the 40th line feed and the cut leaves 40 lines; for 10 lines the
        // search soon gives -1 and nothing is cut here.
        end = head.indexOf(QLatin1Char('\n'), end + 1);
        if (end < 0)
            break;
    }
    if (end >= 0)
        head.truncate(end);
    // A shorter head means that something was cut by either limit, and the ellipsis line says so;
    // Prepare relies on this difference to offer the whole text.
    return head.size() < text.size() ? head + QStringLiteral("\n…") : text;
}

Dialogs& CurrentDialogs()
{
    return seam.Current();
}

Dialogs* SetDialogs(Dialogs* dialogs)
{
    return seam.Replace(dialogs);
}

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

void MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgBtn button, const QString& details)
{
    // Control characters are replaced before the box shortens the text, so DialogHead's limits
    // count the longer, visible form.
    DialogRequest request{ApplicationTitle(), ShowControlCharacters(text), type, button, false};
    request.details = ShowControlCharacters(details);
    CurrentDialogs().Show(request);
}

bool MessageDlgYesNo(const QString& text, TMsgDlgType type)
{
    // MessageBoxDialogs::Ask adds its own two buttons and does not read the one given here.
    return CurrentDialogs().Ask({ApplicationTitle(), text, type, mbYes, false});
}

void MessageDlgWithoutWaiting(const QString& text, TMsgDlgType type, TMsgDlgBtn button)
{
    CurrentDialogs().Show({ApplicationTitle(), ShowControlCharacters(text), type, button, false, false});
}

void ShowDatabaseErrorDialog(const QString& message)
{
    CurrentDialogs().Show({QStringLiteral("Błąd bazy danych"), ShowControlCharacters(message), mtError, mbOK, true});
}

void ShowErrorBox(const QString& caption, const QString& text)
{
    CurrentDialogs().Show({caption, text, mtError, mbOK, false});
}

}  // namespace harvoln
