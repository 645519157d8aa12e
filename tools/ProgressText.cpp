/*
 * Turns counts and seconds into a run's status line: ProgressText builds it, with DurationText for
 * both times, and FitToColumns cuts a line to a width.
 */
#include "ProgressText.h"

#include <algorithm>
#include <cmath>

namespace harvoln::console {

QString DurationText(std::chrono::seconds duration)
{
    const long long total = std::max<long long>(duration.count(), 0);
    // 3723 seconds give 1, 62 % 60 = 2 and 3; the clock "2:03" is padded to "02:03", which makes
    // "1:02:03".
    const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    const QString clock = QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return clock;
    return QStringLiteral("%1:%2").arg(hours).arg(clock.rightJustified(5, QLatin1Char('0')));
}

QString ProgressText(long long done, long long total, std::chrono::seconds elapsed)
{
    const long long percent = total > 0 ? std::min<long long>(done * 100 / total, 100) : 100;
    QString text =
        QStringLiteral("%1% %2 z %3 klientów, %4 minęło").arg(percent).arg(done).arg(total).arg(DurationText(elapsed));
    // The pace so far, for what is left; in floating point, as a count
    // times seconds may not fit.
    if (done > 0 && done < total && elapsed.count() > 0) {
        // 4500 of 10000 after 12 seconds: 12 * 5500 / 4500 = 14.67, rounded to 15 and shown as
        // 0:15.
        const double left =
            static_cast<double>(elapsed.count()) * static_cast<double>(total - done) / static_cast<double>(done);
        text += QStringLiteral(", ok. %1 zostało").arg(DurationText(std::chrono::seconds(std::llround(left))));
    }
    return text;
}

QString FitToColumns(const QString& text, int columns)
{
    // At 80 columns, 79 characters pass whole and 80 are cut to 79.
    if (columns <= 0 || text.size() < columns)
        return text;
    return text.left(columns - 1);
}

}  // namespace harvoln::console
