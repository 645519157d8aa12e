// Whether a target column takes every value of a source column, judged from
// the two types as the server describes them. No server.
#include "merge/checks/ColumnTypes.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

// Holding is directional and goes by the range of values, not by the type's name or size alone:
// int reaches 2147483647 and int unsigned 4294967295, but unsigned has no negatives, so neither
// takes the other, while bigint takes both.
TEST(ColumnHoldsTest, TargetTakesEveryValueOfTheSource)
{
    // The target comes first in each row; swapping the two strings asks the opposite question. A
    // decimal(p,s) has p - s integer digits, so decimal(14,4) keeps the 10 that decimal(12,2)
    // needs and decimal(12,4) only 8. An int needs 10 digits too, which decimal(9,0) lacks;
    // float's 24-bit significand rounds large ints, double's 53 bits do not.
    const struct {
        const char* target;
        const char* source;
        bool holds;
    } cases[] = {
        {"int(11)", "int(11)", true},
        {"bigint(20)", "int(11)", true},
        {"smallint(6)", "int(11)", false},
        {"int(10) unsigned", "int(11)", false},
        {"int(11)", "int(10) unsigned", false},
        {"bigint(20)", "int(10) unsigned", true},
        {"decimal(10,0)", "int(11)", true},
        {"decimal(9,0)", "int(11)", false},
        {"double", "int(11)", true},
        {"float", "int(11)", false},
        {"decimal(12,2)", "decimal(12,2)", true},
        {"decimal(12,2)", "decimal(12,4)", false},
        {"decimal(14,4)", "decimal(12,2)", true},
        {"decimal(12,4)", "decimal(12,2)", false},  // two integer digits fewer
        {"int(11)", "decimal(9,0)", false},
        {"double", "float", true},
        {"float", "double", false},
        {"double(10,2)", "double", false},
        {"varchar(60)", "varchar(60)", true},
        {"varchar(59)", "varchar(60)", false},
        {"text", "varchar(60)", true},
        {"tinytext", "varchar(300)", false},
        {"varchar(300)", "tinytext", true},
        {"char(3)", "char(2)", true},
        {"varbinary(10)", "varchar(10)", false},
        {"blob", "varbinary(100)", true},
        {"datetime", "date", true},
        {"date", "datetime", false},
        {"datetime", "datetime(3)", false},
        {"datetime(6)", "timestamp(3)", true},
        {"timestamp", "datetime", false},
        {"time(2)", "time", true},
        {"enum('a','b','c')", "enum('a','b')", true},
        {"enum('a','c')", "enum('a','b')", false},
        {"set('x,y','z')", "set('x,y')", true},
        {"json", "longtext", false},
        {"bit(8)", "bit(8)", true},
        {"bit(4)", "bit(8)", false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong pair; the
    // message names the source first, the reverse of the argument order.
    for (const auto& c : cases)
        EXPECT_EQ(ColumnHolds(QString::fromLatin1(c.target), QString::fromLatin1(c.source)), c.holds)
            << c.source << " into " << c.target;
}

}  // namespace
}  // namespace harvoln
