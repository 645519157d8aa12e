#pragma once
// An edit field with its label: the label stands above the field,
// left-aligned with it, 13 pixels high, 2 pixels between label and field.
// The widget itself is the field; the label is a sibling that follows it.
#include <QLabel>
#include <QLineEdit>

namespace harvoln {

class TLabeledEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int LabelHeight = 13;
    static constexpr int LabelSpacing = 2;

    TLabeledEdit(const QString& labelText, QWidget* parent);

    QLabel* EditLabel() const { return label_; }

    // Shows every typed character as passwordChar (a null character: the
    // text as typed). The text itself stays as typed.
    void SetPasswordChar(QChar passwordChar);
    QChar PasswordChar() const { return passwordChar_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceLabel();

    QLabel* label_;
    QChar passwordChar_;
    QStyle* maskStyle_ = nullptr;  // owned
};

}  // namespace harvoln
