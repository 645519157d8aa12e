// The names a trigger body mentions, as the check for writes without
// transactions reads them. No server.
#include "merge/checks/TriggerBody.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

TEST(TriggerBodyTest, NamesAreFoundOutsideTextsAndComments)
{
    const struct {
        const char* body;
        QList<NamedIdentifier> expected;
    } cases[] = {
        {"insert into Log values (1)", {{{}, "insert"}, {{}, "into"}, {{}, "Log"}, {{}, "values"}}},
        {"insert `db`.`Lo``g` values('x.y', \"a.b\")", {{{}, "insert"}, {"db", "Lo`g"}, {{}, "values"}}},
        {"update db . t set a=1 # Log\n-- Arch\n/* Z.z */", {{{}, "update"}, {"db", "t"}, {{}, "set"}, {{}, "a"}}},
        {"'it''s \\' Log'", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        QList<NamedIdentifier> found = IdentifiersInBody(QString::fromUtf8(c.body));
        // Numbers are names too; only words matter here.
        found.removeIf([](const NamedIdentifier& id) { return id.name.at(0).isDigit(); });
        EXPECT_EQ(found, c.expected);
    }
}

}  // namespace
}  // namespace harvoln
