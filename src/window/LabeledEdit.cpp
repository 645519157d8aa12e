#include "window/LabeledEdit.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleFactory>

namespace harvoln {

namespace {

// The application's look with another mask character for hidden text.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(QChar passwordChar) : QProxyStyle(CreateBaseStyle()), passwordChar_(passwordChar) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return passwordChar_.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    // The style under the application's style sheet has no name of its own;
    // the sheet is drawn on Fusion.
    static QStyle* CreateBaseStyle()
    {
        QString name = QApplication::style()->name();
        if (name.isEmpty())
            name = QStringLiteral("Fusion");
        return QStyleFactory::create(name);
    }

    QChar passwordChar_;
};

}  // namespace

TLabeledEdit::TLabeledEdit(const QString& labelText, QWidget* parent)
    : QLineEdit(parent), label_(new QLabel(labelText, parent))
{
    label_->setBuddy(this);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PlaceLabel();
}

void TLabeledEdit::SetPasswordChar(QChar passwordChar)
{
    passwordChar_ = passwordChar;
    QStyle* former = maskStyle_;
    if (passwordChar.isNull()) {
        maskStyle_ = nullptr;
        setStyle(nullptr);
        setEchoMode(QLineEdit::Normal);
    } else {
        // The mask character is a hint of the field's style.
        maskStyle_ = new PasswordCharStyle(passwordChar);
        maskStyle_->setParent(this);
        setStyle(maskStyle_);
        setEchoMode(QLineEdit::Password);
    }
    delete former;
}

void TLabeledEdit::PlaceLabel()
{
    const int width = label_->fontMetrics().horizontalAdvance(label_->text()) + 1;
    label_->setGeometry(x(), y() - LabelSpacing - LabelHeight, width, LabelHeight);
}

void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceLabel();
}

void TLabeledEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
        case QEvent::EnabledChange:
            label_->setEnabled(isEnabled());
            break;
        case QEvent::FontChange:
            label_->setFont(font());
            PlaceLabel();
            break;
        default:
            break;
    }
}

void TLabeledEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    label_->setVisible(true);
}

void TLabeledEdit::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    // Hidden with the window as well; only an explicit hide hides the label.
    if (isHidden())
        label_->setVisible(false);
}

}  // namespace harvoln
