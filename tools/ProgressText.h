#pragma once
// The texts of the progress shown on a terminal, apart from the terminal so
// that they can be checked.
#include <QString>
#include <chrono>

namespace harvoln::console {

// "0:07", "12:05", "1:02:03".
QString DurationText(std::chrono::seconds duration);

// "45% 4500 z 10000 klientów, 0:12 minęło, ok. 0:15 zostało": the estimate
// only once there is something to estimate from and something left.
QString ProgressText(long long done, long long total, std::chrono::seconds elapsed);

// A status line cut to the terminal's width, its last column left free: a
// line that wraps could not be redrawn in place. A width of 0 (unknown)
// cuts nothing.
QString FitToColumns(const QString& text, int columns);

}  // namespace harvoln::console
