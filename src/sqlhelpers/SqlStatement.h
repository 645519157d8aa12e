#pragma once
// A statement as a builder returns it: its text and the values bound to its
// parameters, in the order of their names. The helpers of SqlHelpers.h run
// it; a builder never does, so a test reads its text without a server.
#include "sqlhelpers/ArgList.h"

#include <QString>

namespace harvoln {

struct SqlStatement {
    QString sql;
    ArgList args;
};

}  // namespace harvoln
