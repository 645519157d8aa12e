#include "window/Glowny.h"

#include "dataaccess/Connection.h"
#include "merge/ConnectionSetup.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/VisibleText.h"
#include "window/Data.h"
#include "window/Dialogs.h"
#include "window/EnterKey.h"
#include "window/FailureDisplay.h"
#include "window/LabeledEdit.h"
#include "window/Pictures.h"
#include "window/Style.h"
#include "window/WebOpener.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QWindow>

namespace harvoln {

TForm1* Form1 = nullptr;

namespace {

// The whole window, frame included, stays within these limits.
constexpr QSize kMinimumFrameSize(570, 580);
constexpr QSize kMaximumFrameSize(700, 700);
// The longest address the system's "open" operation gets.
constexpr qsizetype kMaxAddressLength = 500;

// A single border that cannot be dragged, with the system menu and the
// minimise and maximise buttons. Qt can keep the frame from being dragged
// only on Windows (the fixed-size dialog border); elsewhere the window
// manager keeps the size limits.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                                         | Qt::MSWindowsFixedSizeDialogHint;

// Qt breaks lines at "\n" only; a text of the log may carry "\r\n".
QString QtLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

TLabeledEdit* MakeField(QWidget* parent, const char* name, const QString& label, int top)
{
    auto* field = new TLabeledEdit(label, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->EditLabel()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    field->setGeometry(20, top, 180, 21);
    return field;
}

}  // namespace

// --- TPanel -----------------------------------------------------------------

TPanel::TPanel(int borderWidth, QWidget* parent) : QFrame(parent), borderWidth_(borderWidth)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
}

QRect TPanel::InnerRect() const
{
    const int inset = lineWidth() + borderWidth_;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::DockBottom(QWidget* child)
{
    docked_ = child;
    dockedHeight_ = child->height();
    PlaceDocked();
}

void TPanel::PlaceDocked()
{
    if (docked_ == nullptr)
        return;
    const QRect inner = InnerRect();
    docked_->setGeometry(inner.left(), inner.bottom() + 1 - dockedHeight_, inner.width(), dockedHeight_);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    PlaceDocked();
}

// --- TImage -----------------------------------------------------------------

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    QLabel::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit Clicked();
}

// --- TForm1 -----------------------------------------------------------------

TForm1::TForm1(QWidget* parent) : QWidget(parent, kWindowFlags)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("HARVOLN(Quendrinx) v0.90"));
    setWindowIcon(pictures::WindowIcon());
    setFont(UiFont());
    resize(579, 592);
    ApplySizeLimits();

    Panel2 = new TPanel(10, this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(rect());

    Image2 = new TImage(Panel2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QPixmap::fromImage(pictures::MakerLogo()));
    Image2->setGeometry(291, 204, 210, 89);
    Image2->setCursor(Qt::PointingHandCursor);

    BitBtn3 = new QPushButton(QIcon(pictures::MergeBurst()), QStringLiteral("Połącz bazę żródłową z docelową"), Panel2);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIconSize(QSize(16, 16));
    BitBtn3->setGeometry(264, 24, 277, 25);
    LetEnterPress(BitBtn3);

    GroupBox1 = new QGroupBox(QStringLiteral("Serwer z bazami danych"), Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 16, 217, 293);

    // The captions come from the set-up, whose messages name the fields.
    LabeledEdit1 = MakeField(GroupBox1, "LabeledEdit1", kServerCaption, 44);
    LabeledEdit2 = MakeField(GroupBox1, "LabeledEdit2", kPortCaption, 85);
    LabeledEdit2->setText(QStringLiteral("3306"));
    LabeledEdit3 = MakeField(GroupBox1, "LabeledEdit3", kSourceCaption, 126);
    LabeledEdit4 = MakeField(GroupBox1, "LabeledEdit4", kUserCaption, 211);
    LabeledEdit5 = MakeField(GroupBox1, "LabeledEdit5", kPasswordCaption, 256);
    LabeledEdit5->SetPasswordChar(QLatin1Char('#'));
    LabeledEdit6 = MakeField(GroupBox1, "LabeledEdit6", kTargetCaption, 166);

    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(11, 332, 557, 249);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setTabChangesFocus(true);
    Panel2->DockBottom(Memo1);

    BitBtn2 = new QPushButton(QStringLiteral("Test dostępu"), Panel2);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(264, 58, 93, 25);
    LetEnterPress(BitBtn2);

    // Tab order: the merge button, the group's fields (the target last,
    // although it stands above the user name), the log, the access test.
    const QList<QWidget*> tabOrder = {BitBtn3,      LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4,
                                      LabeledEdit5, LabeledEdit6, Memo1,        BitBtn2};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(Image2, &TImage::Clicked, this, &TForm1::Image2Click);

    Form1 = this;
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormShow()
{
    Dc1 = Data1 != nullptr ? &Data1->Database1 : nullptr;
    BitBtn3->setFocus();
    Memo1->clear();
}

void TForm1::FormClose()
{
    if (Data1 != nullptr)
        Data1->Database1.Close();
}

void TForm1::BitBtn3Click()
{
    // The run keeps the button disabled; a click that still gets here while
    // a run is in progress starts nothing.
    if (RunInProgress())
        return;

    // While the run is in progress the window handles events at its
    // progress points: the access test stays disabled and closing the
    // window is refused, so that only the run ends its transaction.
    std::exception_ptr failure;
    running_ = true;
    BitBtn2->setEnabled(false);
    try {
        RunMerge(*this);
    } catch (...) {
        failure = std::current_exception();
    }
    running_ = false;
    BitBtn2->setEnabled(true);
    if (failure)
        ShowException(failure);
}

void TForm1::BitBtn2Click()
{
    Guarded([this] {
        if (RunInProgress())
            return;
        NawiazPolaczenie();
    });
}

void TForm1::Image2Click()
{
    Guarded([this] { UruchomWWW(kMakerAddress); });
}

bool TForm1::NawiazPolaczenie()
{
    return harvoln::NawiazPolaczenie(*this);
}

void TForm1::UruchomWWW(const QString& S)
{
    // Qt has no hidden application window to own what the system shows.
    UruchomWWW(S, 0);
}

void TForm1::UruchomWWW(const QString& S, quintptr Okno)
{
    if (S.isEmpty()) {
        MessageDlg(QStringLiteral("Błąd wywołania"), mtWarning, mbYes);
        return;
    }
    try {
        // The system gets a zero-terminated address of at most 500
        // characters.
        QString address = S;
        const qsizetype terminator = address.indexOf(QChar(u'\0'));
        if (terminator >= 0)
            address.truncate(terminator);
        address.truncate(kMaxAddressLength);
        CurrentWebOpener().Open(address, Okno);
    } catch (...) {
        MessageDlg(QStringLiteral("Błąd wywołania. Nie mogę połączyć się z wybranym adresem www."), mtWarning, mbYes);
    }
}

bool TForm1::RunInProgress() const
{
    return running_ || MergeInProgress();
}

ConnectionSettings TForm1::Settings() const
{
    // The certificate checks come from the environment the window was
    // started in, so that its fields stay as they are.
    return {LabeledEdit1->text(),
            LabeledEdit2->text(),
            LabeledEdit3->text(),
            LabeledEdit4->text(),
            LabeledEdit5->text(),
            LabeledEdit6->text(),
            qEnvironmentVariable("HARVOLN_SSL_CA"),
            qEnvironmentVariable("HARVOLN_SSL_FINGERPRINT")};
}

void TForm1::LogClear()
{
    Memo1->clear();
}

void TForm1::LogAddLine(const QString& line)
{
    // An added line starts on a line of its own, also after appended text,
    // and ends with a line break.
    QString text = QtLineBreaks(ShowControlCharacters(line)) + QLatin1Char('\n');
    const QString log = Memo1->toPlainText();
    if (!log.isEmpty() && !log.endsWith(QLatin1Char('\n')))
        text.prepend(QLatin1Char('\n'));
    InsertLogText(text);
}

void TForm1::LogAppend(const QString& text)
{
    InsertLogText(QtLineBreaks(ShowControlCharacters(text)));
}

void TForm1::InsertLogText(const QString& text)
{
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

void TForm1::LogRepaint()
{
    Memo1->viewport()->repaint();
}

void TForm1::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TForm1::SetMergeButtonEnabled(bool enabled)
{
    // Disabling the focused button would hand the focus on to the server
    // field with its text selected, where the next keystroke overwrites it;
    // the log takes it instead.
    if (!enabled && BitBtn3->hasFocus())
        Memo1->setFocus(Qt::OtherFocusReason);
    BitBtn3->setEnabled(enabled);
}

void TForm1::ShowErrorDialog(const QString& text, const FailureDetails& details)
{
    MessageDlg(text, mtError, mbOK, details.message);
}

bool TForm1::AllowRepeat(const QString& found)
{
    return MessageDlgYesNo(found + QStringLiteral("\n\nCzy mimo to połączyć bazy?"), mtWarning);
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        if (!centred_) {
            centred_ = true;
            ApplySizeLimits();
            if (const QScreen* screen = this->screen()) {
                const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
                const QSize whole = size().grownBy(frame);
                const QRect placed =
                    QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, whole, screen->availableGeometry());
                move(placed.topLeft());
            }
        }
        Guarded([this] { FormShow(); });
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (RunInProgress()) {
        // We are inside the run's event handling: a modal box would hold
        // the run, and its transaction, until the operator pressed OK.
        event->ignore();
        MessageDlgWithoutWaiting(
            QStringLiteral("Trwa łączenie baz danych. Okno można zamknąć po zakończeniu operacji."), mtWarning, mbOK);
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Panel2 != nullptr)
        Panel2->setGeometry(rect());
    ApplySizeLimits();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    ApplySizeLimits();
}

void TForm1::ApplySizeLimits()
{
    // The limits hold for the whole window; Qt's are for the client area.
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    if (frame == limitsFrame_)
        return;
    limitsFrame_ = frame;
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    setMinimumSize(kMinimumFrameSize - border);
    setMaximumSize(kMaximumFrameSize - border);
}

}  // namespace harvoln
