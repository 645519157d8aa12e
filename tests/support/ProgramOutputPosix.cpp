/*
 * Decodes the output as UTF-8, leaving its line breaks as they are.
 */
#include "support/ProgramOutput.h"

namespace harvoln::test {

QString ProgramText(const QByteArray& output)
{
    return QString::fromUtf8(output);
}

}  // namespace harvoln::test
