#include "window/Dialogs.h"

#include "window/Seam.h"

#include <QApplication>
#include <QMessageBox>

namespace harvoln {

namespace {

class MessageBoxDialogs : public Dialogs {
public:
    void Show(const DialogRequest& request) override
    {
        QMessageBox box(Icon(request.type), request.caption, request.text,
                        Button(request.button), QApplication::activeWindow());
        if (request.stayOnTop)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    }

private:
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

MessageBoxDialogs realDialogs;
Seam<Dialogs> seam(realDialogs);

}  // namespace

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

void MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgBtn button)
{
    CurrentDialogs().Show({ApplicationTitle(), text, type, button, false});
}

void ShowDatabaseErrorDialog(const QString& message)
{
    CurrentDialogs().Show({QStringLiteral("Błąd bazy danych"), message, mtError, mbOK, true});
}

void ShowErrorBox(const QString& caption, const QString& text)
{
    CurrentDialogs().Show({caption, text, mtError, mbOK, false});
}

}  // namespace harvoln
