/*
 * Turns each CR LF into '\n' before decoding as UTF-8.
 */
#include "support/ProgramOutput.h"

namespace harvoln::test {

QString ProgramText(const QByteArray& output)
{
    return QString::fromUtf8(QByteArray(output).replace("\r\n", "\n"));
}

}  // namespace harvoln::test
