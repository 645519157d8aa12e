/*
 * Builds the window under test with recorders in place of the real dialogs and web opener, and
 * turns what they recorded into text that tests can compare. WindowRig installs the recorders,
 * then creates the data module and the window, and undoes this in reverse order. The fixtures hold
 * one rig per test; the server fixture first creates its two databases and then fills the window's
 * fields with their names.
 */
#include "WindowFixture.h"

#include "dataaccess/Exceptions.h"
#include "window/LabeledEdit.h"

// Stands in the global namespace beside QString, where GoogleTest finds it by argument lookup;
// otherwise a failed comparison would not print readable text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace harvoln::windowtest {

namespace {

QString KindName(TMsgDlgType type)
{
    switch (type) {
        case mtWarning:
            return QStringLiteral("warning");
        case mtError:
            return QStringLiteral("error");
        case mtInformation:
            break;
    }
    return QStringLiteral("information");
}

QString ButtonName(TMsgDlgBtn button)
{
    switch (button) {
        case mbYes:
            return QStringLiteral("Yes");
        case mbClose:
            return QStringLiteral("Close");
        case mbOK:
            break;
    }
    return QStringLiteral("OK");
}

}  // namespace

// A warning with a Yes button and the caption HARVOLN becomes "warning/Yes [HARVOLN] " and its
// text. The suffixes mark departures from the usual dialog, which waits and is not kept on top.
QString Describe(const DialogRequest& request)
{
    return KindName(request.type) + QLatin1Char('/') + ButtonName(request.button) + QStringLiteral(" [")
           + request.caption + QStringLiteral("] ") + request.text
           + (request.stayOnTop ? QStringLiteral(" (on top)") : QString())
           + (request.waitForOperator ? QString() : QStringLiteral(" (without waiting)"));
}

QStringList RecordingDialogs::Described() const
{
    QStringList texts;
    for (const DialogRequest& request : shown)
        texts << Describe(request);
    return texts;
}

void RecordingWebOpener::Open(const QString& address, quintptr)
{
    // Thrown before the address is recorded, so opened lists successes only.
    if (fail)
        throw Exception(QStringLiteral("no browser"));
    opened << address;
}

// The recorders are declared before the former pointers and so are already constructed when they
// are installed here.
WindowRig::WindowRig() : formerDialogs_(SetDialogs(&dialogs)), formerOpener_(SetWebOpener(&opener))
{
    data = std::make_unique<TData1>();
    form = std::make_unique<TForm1>();
}

WindowRig::~WindowRig()
{
    // The window first, then the data module with the connection.
    form.reset();
    data.reset();
    // Put back only after the window is gone, so a dialog it shows while closing is still
    // recorded, and before the recorders themselves are destroyed.
    SetWebOpener(formerOpener_);
    SetDialogs(formerDialogs_);
}

QStringList WindowRig::LogLines() const
{
    // Splitting an empty log gives one empty string, which is dropped to leave no lines. Only one
    // is dropped: "a\n\n" still gives "a" and an empty line.
    QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WindowTest::SetUp()
{
    rig_ = std::make_unique<WindowRig>();
}

void WindowTest::TearDown()
{
    rig_.reset();
}

void ServerWindowTest::SetUp()
{
    DatabaseTest::SetUp();
    // The rig stays null here; GoogleTest then skips the test body but still calls TearDown, where
    // resetting a null pointer does nothing.
    if (HasFatalFailure())
        return;
    source_ = NewBillingDatabase("utf8mb4", "hw_src");
    target_ = NewBillingDatabase("utf8mb4", "hw_tgt");
    rig_ = std::make_unique<WindowRig>();
    rig_->form->show();
    FillFields(source_, target_);
}

void ServerWindowTest::TearDown()
{
    // The connection goes before the databases it may hold locks on.
    rig_.reset();
    DatabaseTest::TearDown();
}

void ServerWindowTest::FillFields(const std::string& source, const std::string& target)
{
    // Source and target share one host, port, user and password; only the database names differ.
    const auto& o = options();
    form().LabeledEdit1->setText(QString::fromStdString(o.host));
    form().LabeledEdit2->setText(QString::number(o.port));
    form().LabeledEdit3->setText(QString::fromStdString(source));
    form().LabeledEdit4->setText(QString::fromStdString(o.user));
    form().LabeledEdit5->setText(QString::fromStdString(o.password));
    form().LabeledEdit6->setText(QString::fromStdString(target));
}

}  // namespace harvoln::windowtest
