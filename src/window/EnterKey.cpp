/*
 * An event filter on the button itself turns a press of Return or keypad Enter into a click and
 * lets other events through.
 */
#include "window/EnterKey.h"

#include <QKeyEvent>
#include <QPushButton>

namespace harvoln {

namespace {

class EnterPressesButton : public QObject {
public:
    // The button is also the filter's parent, so the filter is deleted with it and button_ cannot
    // outlive its target.
    explicit EnterPressesButton(QPushButton* button) : QObject(button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != button_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // One press per key press, not per auto-repeat.
        if (!key->isAutoRepeat() && button_->isEnabled())
            button_->click();
        return true;
    }

private:
    QPushButton* button_;
};

}  // namespace

void LetEnterPress(QPushButton* button)
{
    button->installEventFilter(new EnterPressesButton(button));
}

}  // namespace harvoln
