// What a Windows access list gives to others, decided without Windows (the
// lists the system really keeps: FileRightsTestWindows.cpp).
#include "AccessList.h"

#include <gtest/gtest.h>

namespace harvoln::tooltest {
namespace {

// The second field of AccessEntry marks a denial, so false here turns write and read into rights
// that are given. A right left false is one the entry says nothing about.
constexpr AccessEntry Allow(Trustee who, bool write, bool read)
{
    return {who, false, write, read};
}

// Here true means that the right is refused: Deny(Everyone, true, false) refuses writing and
// leaves reading to the other entries.
constexpr AccessEntry Deny(Trustee who, bool write, bool read)
{
    return {who, true, write, read};
}

// The order of entries decides: a denial counts only against grants that come after it. With
// Everyone denied writing first, a later grant of both rights to BroadGroup leaves just reading;
// with the grant first, writing stays allowed.
TEST(AccessListTest, OthersRightsAsTheListGivesThem)
{
    using T = Trustee;
    const AccessEntry me = Allow(T::ThisAccount, true, true);
    const AccessEntry system = Allow(T::Administration, true, true);
    // A missing list gives others both rights, whereas a list that names only the user gives them
    // none.
    const struct {
        const char* name;
        // Holds a flag for a missing list, the owner and the entries in order. Two BroadGroup
        // entries can stand for different groups, so a denial to one does not cancel a grant to
        // the next; a denial to Everyone does.
        AccessList list;
        bool othersMayWrite;
        bool othersMayRead;
        // Writing by a single OtherAccount counts here and not in othersMayWrite, yet its reading
        // counts in othersMayRead.
        bool groupMayWrite;
        // True for OtherAccount as owner; Administration does not count as another.
        bool ownedByAnother;
    } cases[] = {
        {"the user's own file", {false, T::ThisAccount, {me, system}}, false, false, false, false},
        {"Users may read (Program Files, the Windows folder)",
         {false, T::Administration, {system, Allow(T::BroadGroup, false, true)}},
         false,
         true,
         false,
         false},
        {"Authenticated Users may change (C:\\ gives it)",
         {false, T::Administration, {system, Allow(T::BroadGroup, true, true)}},
         true,
         true,
         false,
         false},
        {"Everyone may change",
         {false, T::ThisAccount, {me, Allow(T::Everyone, true, false)}},
         true,
         false,
         false,
         false},
        {"no list at all", {true, T::ThisAccount, {}}, true, true, false, false},
        {"Everyone denied writing first",
         {false, T::ThisAccount, {Deny(T::Everyone, true, false), me, Allow(T::BroadGroup, true, true)}},
         false,
         true,
         false,
         false},
        {"Everyone denied writing after the grant: the grant decides",
         {false, T::ThisAccount, {me, Allow(T::BroadGroup, true, false), Deny(T::Everyone, true, false)}},
         true,
         false,
         false,
         false},
        {"one group denied: another may still",
         {false, T::ThisAccount, {Deny(T::BroadGroup, true, true), me, Allow(T::BroadGroup, true, true)}},
         true,
         true,
         false,
         false},
        {"Everyone denied reading",
         {false, T::ThisAccount, {Deny(T::Everyone, false, true), me, Allow(T::Everyone, false, true)}},
         false,
         false,
         false,
         false},
        {"another account may change",
         {false, T::ThisAccount, {me, Allow(T::OtherAccount, true, false)}},
         false,
         false,
         true,
         false},
        {"another account may read",
         {false, T::ThisAccount, {me, Allow(T::OtherAccount, false, true)}},
         false,
         true,
         false,
         false},
        {"another account owns it", {false, T::OtherAccount, {me}}, false, false, false, true},
        {"the administration owns it", {false, T::Administration, {me}}, false, false, false, false},
        {"denials to the owner and the administration say nothing of others",
         {false, T::ThisAccount, {Deny(T::ThisAccount, true, true), Deny(T::Administration, true, true)}},
         false,
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        // The checks below are shared by all cases, so a failure needs the case's name to be
        // traced.
        SCOPED_TRACE(c.name);
        const FileRights rights = RightsFromAccessList(c.list);
        EXPECT_EQ(rights.othersMayWrite, c.othersMayWrite);
        EXPECT_EQ(rights.othersMayRead, c.othersMayRead);
        EXPECT_EQ(rights.groupMayWrite, c.groupMayWrite);
        EXPECT_EQ(rights.ownedByAnother, c.ownedByAnother);
    }
}

}  // namespace
}  // namespace harvoln::tooltest
