// What the operator is told before a run's failure or instead of a run that
// a Galera cluster would refuse at its commit. Pure decisions, no server.
#include "merge/FailureHead.h"
#include "merge/checks/Galera.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

// Checks two functions that only decide on a text: FailureHead, which turns an error code, the
// server's message and a cluster flag into a sentence to put before the failure, and
// WriteSetRefusal, which holds a run's estimated writes against the Galera limits. Both tests walk
// a table of cases and name the failing one through SCOPED_TRACE. An empty result means there is
// nothing to say. The Polish texts are spelled out in full, down to the line break that closes a
// head, so new wording in the functions has to be repeated here.
const char* const kRangeHead =
    "Wartość zapisywana przy łączeniu (przesunięty klucz, numer lub dopisany tekst) nie mieści się w kolumnie bazy "
    "docelowej.\r\n";
const char* const kConflictHead =
    "Inny węzeł klastra Galera zapisywał do bazy docelowej w trakcie łączenia, więc klaster odrzucił transakcję "
    "łączenia: nic nie zostało zapisane. Uruchom łączenie ponownie, gdy w klastrze nikt nie zapisuje do tej bazy.\r\n";

// The code picks the sentence; the server's text supplies the column. 1406 with 'PZ_NAZWISKO' in
// the message names that column, 1406 without one falls back to a general wording. For 1213 the
// cluster flag decides: the same deadlock text gives the conflict head on a node and nothing on a
// lone server.
TEST(FailureHead, SaysWhatWentWrongInPlainWords)
{
    const struct {
        const char* name;
        unsigned code;
        const char* server;
        bool galera;
        const char* head;
    } cases[] = {
        {"out of range", 1264, "Błąd MySQL 1264: Out of range value for column 'U_INDEX' at row 1", false, kRangeHead},
        {"arithmetic out of range", 1690, "Błąd MySQL 1690: BIGINT value is out of range in '`a` + 1'", true,
         kRangeHead},
        {"text too long names the column", 1406, "Błąd MySQL 1406: Data too long for column 'PZ_NAZWISKO' at row 5",
         false, "Tekst zapisywany przy łączeniu jest za długi dla kolumny PZ_NAZWISKO bazy docelowej.\r\n"},
        {"text too long in a message without the column", 1406, "Błąd MySQL 1406: Dane za długie", false,
         "Tekst zapisywany przy łączeniu jest za długi dla swojej kolumny w bazie docelowej.\r\n"},
        {"deadlock on a cluster node", 1213,
         "Błąd MySQL 1213: Deadlock found when trying to get lock; try restarting transaction", true, kConflictHead},
        {"deadlock on a lone server", 1213,
         "Błąd MySQL 1213: Deadlock found when trying to get lock; try restarting transaction", false, ""},
        {"other failure on a cluster node", 1146, "Błąd MySQL 1146: Table 'x.Pz' doesn't exist", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureHead(c.code, QString::fromUtf8(c.server), c.galera), QString::fromUtf8(c.head));
    }
}

TEST(WriteSetRefusal, NamesEachLimitTheRunWouldGoOver)
{
    const QString head = QStringLiteral(
        "Serwer jest węzłem klastra Galera, który odrzuciłby transakcję łączenia dopiero przy zatwierdzaniu, po "
        "całej pracy: ");
    const QString rows = QStringLiteral(
        "wsrep_max_ws_rows = 1000 pozwala na mniej wierszy w jednej transakcji, niż zapisze łączenie (około 1001).");
    const QString bytes = QStringLiteral(
        "wsrep_max_ws_size = 1048576 pozwala na mniej bajtów w jednej transakcji, niż zapisze łączenie (około "
        "2000000, według przeciętnej długości wierszy tabel).");
    // %1 takes the variables to raise: one name, or both joined by "i" when both limits are
    // exceeded.
    const QString end = QStringLiteral(" Dlatego nic nie zostało zapisane. Zwiększ na czas łączenia %1.");
    const struct {
        const char* name;
        // Filled by position: cluster node or not, row limit, size limit; the writes below are
        // rows, then bytes. A limit of 0 means none, and only going over one counts: 1000 rows
        // against 1000 pass, 1001 are refused.
        GaleraSettings settings;
        RunWrites writes;
        QString refusal;
    } cases[] = {
        {"no cluster node, whatever its settings", {false, 1, 1024}, {1001, 2000000}, {}},
        {"no limits", {true, 0, 0}, {1001, 2000000}, {}},
        {"at the limits", {true, 1000, 1048576}, {1000, 1048576}, {}},
        {"the default size", {true, 0, 2147483647}, {1001, 2000000}, {}},
        {"too many rows", {true, 1000, 0}, {1001, 2000}, head + rows + end.arg(QStringLiteral("wsrep_max_ws_rows"))},
        {"too many bytes",
         {true, 0, 1048576},
         {1001, 2000000},
         head + bytes + end.arg(QStringLiteral("wsrep_max_ws_size"))},
        {"both",
         {true, 1000, 1048576},
         {1001, 2000000},
         head + rows + QLatin1Char(' ') + bytes + end.arg(QStringLiteral("wsrep_max_ws_rows i wsrep_max_ws_size"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteSetRefusal(c.settings, c.writes), c.refusal);
    }
}

}  // namespace
}  // namespace harvoln
