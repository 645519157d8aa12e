#pragma once
// Enter on a focused push button presses it, as on Windows (Qt presses only
// a dialog's default button on Enter; Space works everywhere).
class QPushButton;

namespace harvoln {

// Enter and the keypad's Enter press `button` while it has the focus.
void LetEnterPress(QPushButton* button);

}  // namespace harvoln
