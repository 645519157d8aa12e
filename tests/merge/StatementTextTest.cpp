// The exact text of every statement shape the stages write with their values
// in place, pinned without a server: a change to a statement shows here
// first, as a change of its text.
#include "dataaccess/Exceptions.h"
#include "merge/checks/StoredValues.h"
#include "merge/checks/TableChecks.h"
#include "merge/stages/BatchInsert.h"
#include "merge/stages/ContractTransfer.h"
#include "merge/stages/CustomerCopy.h"
#include "merge/stages/DocumentNumbering.h"
#include "merge/stages/OpeningBalances.h"
#include "merge/stages/StatementWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace harvoln {
namespace {

// The builders get the target's name already quoted and put it in front of a table name as it
// stands, as in `cel`.Userdb. Quoting is thus the caller's duty, and a bare name here would change
// the expected texts.
const QString T = QStringLiteral("`cel`");

// 29 February: the day before and 21 days on cross into March.
const BalanceDates kLeapDay(QDate(2024, 2, 29));

// Rows written one after another by one writer, as a batch writes them.
QString Rows(const std::function<void(StatementWriter&)>& write, int rows)
{
    // One writer serves all the rows on purpose: a value it has learned for one row may be reused
    // in the next, and a fresh writer per row would hide a mistake there. TakeSql hands over the
    // text so far and leaves the writer empty for the following row.
    StatementWriter w;
    QStringList taken;
    for (int i = 0; i < rows; ++i) {
        write(w);
        taken.append(w.TakeSql());
    }
    // The bar is put in by this helper to keep the rows apart in the expected text; the writer
    // itself adds no separator between rows.
    return taken.join(QStringLiteral(" | "));
}

// A statement a builder returned: its text, then the values bound to its
// parameters in order.
QString Shown(const SqlStatement& statement)
{
    // Values are shown by their kind, so that a number bound as text is told apart from a number:
    // 500 prints as 500, the text 500 prints in double quotes. A kind not listed prints as a
    // question mark, which matches none of the expected lists below.
    QStringList args;
    for (const TVarRec& arg : statement.args) {
        switch (arg.ValueKind()) {
            case TVarRec::vtInteger:
                args << QString::number(arg.AsInteger());
                break;
            case TVarRec::vtInt64:
                args << QString::number(arg.AsInt64());
                break;
            case TVarRec::vtUnicodeString:
                args << QLatin1Char('"') + arg.AsUnicodeString() + QLatin1Char('"');
                break;
            default:
                args << QStringLiteral("?");
        }
    }
    // The list is written even when nothing is bound, so a statement without parameters ends in
    // empty brackets and a parameter added by mistake shows up.
    return statement.sql + QStringLiteral(" <- [") + args.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The text is a function rather than a finished string, so the builder runs inside the loop, under
// the trace that names its shape.
struct ShapeCase {
    const char* name;
    std::function<QString()> text;
    const char* expected;
};

// The batch query splits a balance into three amounts. With U_SALDO -300.00 and U_SALDOZALEGLE
// 120.50 it gives 120.50 overdue, 300.00 - 120.50 = 179.50 not yet due, and NULL for the payment.
// With U_SALDO 25.00 and nothing overdue, only the payment of 25.00 is left. Names and addresses
// come back as hex up to 120 bytes; a longer one comes back as NULL and raises the flag in the
// last column.
TEST(StatementText, EachShapeWritesExactlyThisText)
{
    // The first six columns get a new value in a contract copy, while UM_DATAZAWARCIA stands for
    // the columns taken over unchanged. Without it the plain path of the select list would not be
    // covered.
    const QStringList contractColumns = {QStringLiteral("UM_INDEX"),       QStringLiteral("UM_INDEXUSER"),
                                         QStringLiteral("UM_NUMER"),       QStringLiteral("UM_NUMERTXT"),
                                         QStringLiteral("UM_OPIS"),        QStringLiteral("UM_INDEXSZABLON"),
                                         QStringLiteral("UM_DATAZAWARCIA")};
    // The two numbering shapes at the end turn a key into a number by (key - :p0) div :p1 + :p2.
    // With first key 301, step 2 and first number 10, key 305 gets 4 div 2 + 10 = 12. When keys
    // come in steps, the mod condition passes over key 302, which would otherwise get 10, the
    // number of key 301.
    const std::vector<ShapeCase> cases = {
        {"customer copy",
         [] {
             // The 70 is added to the customer number and the 500 to the key, while 9 replaces the
             // group; swapping the two offsets would still give valid SQL. The group column is
             // given in small letters to show that it is recognised in any letter case and written
             // back as it was given.
             return CustomerCopyStatement(T,
                                          {QStringLiteral("U_INDEX"), QStringLiteral("U_NRKLIENTA"),
                                           QStringLiteral("U_NAZWISKO"), QStringLiteral("u_grupa10")},
                                          70, 500, 9);
         },
         "insert into `cel`.Userdb (`U_INDEX`, `U_NRKLIENTA`, `U_NAZWISKO`, `u_grupa10`) select `U_INDEX` + 500, "
         "`U_NRKLIENTA` + 70, `U_NAZWISKO`, 9 from Userdb order by U_INDEX"},
        {"owned table copy",
         [] {
             // Here the row's own key moves by 40 and its customer's key by 500, the same 500 as
             // in the customer copy, so that the row stays with its customer. The backquote inside
             // the third column name has to come out doubled, or it would end the quoted name
             // early.
             return OwnedCopyStatement(
                 T, QStringLiteral("Mac"), QStringLiteral("M_INDEX"), QStringLiteral("M_INDEXUSER"),
                 {QStringLiteral("M_INDEX"), QStringLiteral("M_INDEXUSER"), QStringLiteral("M`AC")}, 40, 500);
         },
         "insert into `cel`.Mac (`M_INDEX`, `M_INDEXUSER`, `M``AC`) select `M_INDEX` + 40, `M_INDEXUSER` + 500, "
         "`M``AC` from Mac order by M_INDEX"},
        {"highest customer reference", [] { return Shown(HighestCustomerReferenceQuery(T)); },
         "select greatest(coalesce(max(k), 0), 0) from (select max(U_INDEX) k from `cel`.Userdb union all select "
         "max(M_INDEXUSER) from `cel`.Mac union all select max(UFV_INDEXUSER) from `cel`.UserFvPozycje union all "
         "select max(UU_INDEXUSER) from `cel`.UserUwagi union all select max(PZ_INDEXUSER) from `cel`.Pz union all "
         "select max(O_INDEXUSER) from `cel`.Oplaty union all select max(UM_INDEXUSER) from `cel`.Umowy) m <- []"},
        {"source customer keys", [] { return Shown(SourceCustomerKeysQuery()); },
         "select (select min(U_INDEX) from Userdb where U_INDEX <= 0), (select min(M_INDEXUSER) from Mac where "
         "M_INDEXUSER <= 0), (select min(UFV_INDEXUSER) from UserFvPozycje where UFV_INDEXUSER <= 0), (select "
         "min(UU_INDEXUSER) from UserUwagi where UU_INDEXUSER <= 0) <- []"},
        {"a batch of copied customers", [] { return Shown(CustomerBatchQuery(T, 500, 900, 120, 4000)); },
         "select U_INDEX, if((U_SALDOZALEGLE + 0) > 0, (U_SALDOZALEGLE + 0), null), if((U_SALDO + 0) < 0 and "
         "-(U_SALDO + 0) > coalesce((U_SALDOZALEGLE + 0), 0), -(U_SALDO + 0) - coalesce((U_SALDOZALEGLE + 0), 0), "
         "null), if(coalesce((U_SALDOZALEGLE + 0), 0) = 0 and (U_SALDO + 0) > 0, (U_SALDO + 0), null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_NAZWISKO) <= :p1, hex(cast(U_NAZWISKO as "
         "binary)), "
         "null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_IMIE) <= :p1, hex(cast(U_IMIE as binary)), "
         "null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_ADR_ULICA) <= :p1, hex(cast(U_ADR_ULICA as "
         "binary)), "
         "null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_ADR_NRDOMU) <= :p1, hex(cast(U_ADR_NRDOMU as "
         "binary)), "
         "null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_ADR_NRLOKALU) <= :p1, hex(cast(U_ADR_NRLOKALU as "
         "binary)), "
         "null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_ADR_KOD) <= :p1, hex(cast(U_ADR_KOD as binary)), "
         "null)"
         ", if((U_SALDOZALEGLE > 0 or U_SALDO < 0) and octet_length(U_ADR_MIEJSCOWOSC) <= :p1, "
         "hex(cast(U_ADR_MIEJSCOWOSC as binary)), "
         "null)"
         ", coalesce((U_SALDOZALEGLE > 0 or U_SALDO < 0) and ("
         "octet_length(U_NAZWISKO) > :p1 or octet_length(U_IMIE) > :p1 or octet_length(U_ADR_ULICA) > :p1 or "
         "octet_length(U_ADR_NRDOMU) > :p1 or octet_length(U_ADR_NRLOKALU) > :p1 or octet_length(U_ADR_KOD) > :p1 or "
         "octet_length(U_ADR_MIEJSCOWOSC) > :p1), 0) "
         "from `cel`.Userdb where U_INDEX>:p2 and U_INDEX<=:p3 order by U_INDEX limit 4000 <- [120, 500, 900]"},
        {"requests head", [] { return RequestsHead(T); },
         "insert `cel`.Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID, "
         "PZ_FORMAPLATNOSCI, PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, PZ_KWOTADOROZLICZENIA, "
         "PZ_SUMABRUTTO, PZ_NUMER, PZ_NUMERTXT, PZ_NAZWISKO, PZ_IMIE, PZ_ADR_ULICA, PZ_ADR_NRDOMU, PZ_ADR_NRLOKALU, "
         "PZ_ADR_KOD, PZ_ADR_MIEJSCOWOSC) values "},
        {"request rows, overdue then not yet due",
         [] {
             // Both variables are changed while the rows are written: the first row is overdue
             // with number 10, the second is not yet due with number 11.
             bool overdue = true;
             int number = 10;
             return Rows(
                 [&](StatementWriter& w) {
                     // An overdue request is dated the day before the run and due that same day,
                     // 2024-02-28. One not yet due is dated the run day and due 21 days on,
                     // 2024-03-21. The name and address part is ready SQL that brings its own
                     // leading comma and goes in unquoted.
                     AppendRequestRow(w, kLeapDay,
                                      {501, overdue, overdue ? QStringLiteral("120.50") : QStringLiteral("179.50"),
                                       number++, QStringLiteral(", _cp1250 X'4B', NULL")},
                                      QStringLiteral("/2/2024"));
                     overdue = false;
                 },
                 2);
         },
         "(501, '2024-02-28', 'Bilans otwarcia z połączenia baz', '2024-02-28', 0, 'przelew', 0, '120.50', 0, "
         "'120.50', '120.50', 10, '10/2/2024', _cp1250 X'4B', NULL) | "
         "(501, '2024-02-29', 'Bilans otwarcia z połączenia baz', '2024-03-21', 0, 'przelew', 0, '179.50', 0, "
         "'179.50', '179.50', 11, '11/2/2024', _cp1250 X'4B', NULL)"},
        {"request positions head", [] { return RequestPositionsHead(T); },
         "insert `cel`.PzPozycje(PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
         "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO) values "},
        {"request position rows",
         [] {
             // A position refers to its request by key, here 301 and then 302. As the quantity is
             // 1, the one amount serves as both value and unit price.
             int key = 301;
             return Rows([&](StatementWriter& w) { AppendRequestPositionRow(w, key++, QStringLiteral("0.10")); }, 2);
         },
         "(301, 'Bilans otwarcia z połączenia baz', 1, 'szt.', 'BO', '0.10', '0.10') | "
         "(302, 'Bilans otwarcia z połączenia baz', 1, 'szt.', 'BO', '0.10', '0.10')"},
        {"payments head", [] { return PaymentsHead(T); },
         "insert `cel`.Oplaty(O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, O_FORMAPLATNOSCI, O_KWOTA, "
         "O_DATADODANIA) values "},
        {"payment row",
         [] {
             // A payment carries the run day itself, both as payment date and as date added. It
             // has no number yet: the numbering update fills in O_NUMER and O_NUMERTXT afterwards.
             return Rows([](StatementWriter& w) { AppendPaymentRow(w, kLeapDay, 503, QStringLiteral("25.00")); }, 1);
         },
         "(503, '2024-02-29', 'Bilans otwarcia z połączenia baz', 0, 'przelew', '25.00', '2024-02-29')"},
        {"contract copy",
         [&] {
             // Each triple holds the contract's key, its customer and the new key. MySQL's
             // interval counts how many of the listed customers are not above the row's own, so
             // customer 3 gives 0 - 1 = -1 and customer 4 gives 0 - 2 = -2, as the triples ask.
             // This needs the customers in ascending order and the new keys falling by one.
             return ContractCopyStatement(T, {{7, 3, -1}, {9, 4, -2}, {5, 6, -3}}, 0, 2, 500, contractColumns);
         },
         "insert into `cel`.Umowy (`UM_INDEX`, `UM_INDEXUSER`, `UM_NUMER`, `UM_NUMERTXT`, `UM_OPIS`, "
         "`UM_INDEXSZABLON`, `UM_DATAZAWARCIA`) select (0 - interval(u.UM_INDEXUSER, 3, 4)), u.UM_INDEXUSER + 500, "
         "u.UM_NUMER + 2000000000, concat(u.UM_NUMERTXT, ' (HARVOLN)'), 'Przeniesiona z bilansem otwarcia z HARVOLN "
         "- bez możliwości edycji', 0, u.`UM_DATAZAWARCIA` from Umowy u where u.UM_INDEX in (7, 9) and "
         "(u.UM_INDEXUSER, u.UM_INDEX) in ((3, 7), (4, 9)) order by u.UM_INDEXUSER"},
        {"contract copy of a later slice",
         [&] {
             // The bounds 2 and 3 are a half-open range, so just the third triple is taken. The
             // base moves along with the slice: customer 6 gives -2 - 1 = -3, following the keys
             // of the slice before. An offset of 0 is still written out.
             return ContractCopyStatement(T, {{7, 3, -1}, {9, 4, -2}, {5, 6, -3}}, 2, 3, 0, contractColumns);
         },
         "insert into `cel`.Umowy (`UM_INDEX`, `UM_INDEXUSER`, `UM_NUMER`, `UM_NUMERTXT`, `UM_OPIS`, "
         "`UM_INDEXSZABLON`, `UM_DATAZAWARCIA`) select (-2 - interval(u.UM_INDEXUSER, 6)), u.UM_INDEXUSER + 0, "
         "u.UM_NUMER + 2000000000, concat(u.UM_NUMERTXT, ' (HARVOLN)'), 'Przeniesiona z bilansem otwarcia z HARVOLN "
         "- bez możliwości edycji', 0, u.`UM_DATAZAWARCIA` from Umowy u where u.UM_INDEX in (5) and "
         "(u.UM_INDEXUSER, u.UM_INDEX) in ((6, 5)) order by u.UM_INDEXUSER"},
        {"numbering of payments, every key",
         [] { return NumberingUpdate(QStringLiteral("`cel`.Oplaty"), kNumberedPayments, true); },
         "update `cel`.Oplaty set O_KWOTADOROZLICZENIA = O_KWOTA, O_NUMER = ((O_INDEX - :p0) div :p1 + :p2), "
         "O_NUMERTXT = concat(((O_INDEX - :p0) div :p1 + :p2), :p3) where O_INDEX>=:p0 and O_INDEX<=:p4 and "
         "O_INDEXUSER>:p5 and O_INDEXUSER<=:p6"},
        {"numbering of requests, keys in steps",
         [] { return NumberingUpdate(QStringLiteral("`cel`.Pz"), kNumberedRequests, false); },
         "update `cel`.Pz set PZ_SUMABRUTTO = PZ_KWOTADOROZLICZENIA, PZ_NUMER = ((PZ_INDEX - :p0) div :p1 + :p2), "
         "PZ_NUMERTXT = concat(((PZ_INDEX - :p0) div :p1 + :p2), :p3) where PZ_INDEX>=:p0 and PZ_INDEX<=:p4 and "
         "PZ_INDEXUSER>:p5 and PZ_INDEXUSER<=:p6 and (PZ_INDEX - :p0) mod :p1 = 0"},
    };
    for (const ShapeCase& c : cases) {
        // The trace names the shape in a failure, and EXPECT lets the loop go on, so one run shows
        // every shape that changed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text().toStdString(), c.expected);
    }
}

TEST(StatementText, LiteralsAreQuotedAndEscapedInPlace)
{
    // The larger whole number is 2 to the power 53 plus 1, which a double cannot hold, so a detour
    // through floating point would change its last digit. A letter outside cp1250 becomes a
    // question mark, while the euro sign, ü and ß, which cp1250 has, stay.
    const struct {
        const char* name;
        LiteralValue value;
        const char* expected;
    } cases[] = {
        {"negative number", std::int64_t{-2147483648LL}, "-2147483648"},
        {"beyond 32 bits", std::int64_t{9007199254740993LL}, "9007199254740993"},
        {"decimal text stays text", QStringLiteral("12.50"), "'12.50'"},
        {"quotes and backslash", QStringLiteral("O'Brien \"x\" \\"), R"('O\'Brien \"x\" \\')"},
        {"control characters", QStringLiteral("a\nb\rc") + QChar(0) + QChar(0x1a), R"('a\nb\rc\0\Z')"},
        {"Polish letters", QStringLiteral("Łódź"), "'Łódź'"},
        {"a letter cp1250 lacks", QStringLiteral("€ ü ß ĳ"), "'€ ü ß ?'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value goes through the writer and through LiteralText, which must agree. The
        // brackets around it show that the writer adds no blank or comma of its own.
        StatementWriter w;
        w << QStringLiteral("(") << Literal{c.value} << QStringLiteral(")");
        EXPECT_EQ(w.Sql().toStdString(), std::string("(") + c.expected + ")");
        EXPECT_EQ(LiteralText(c.value).toStdString(), c.expected);
    }
}

// Rows go into a statement while it stays within the limit: one that would
// take it one character over starts the next statement.
TEST(StatementText, BatchInsertCutsAtTheLimit)
{
    const QString head = QStringLiteral("insert t values ");  // 16 characters
    const QString row = QStringLiteral("(1)");
    // Head and two rows with their comma: 16 + 3 + 2 + 3 = 24.
    const struct {
        // At 24 two rows fit exactly and a third would need 24 + 2 + 3 = 29, so it starts a new
        // statement. At 23 not even two fit, and at 29 all three do.
        int limit;
        const char* statements;
    } cases[] = {
        {24, "insert t values (1), (1) | insert t values (1)"},
        {23, "insert t values (1) | insert t values (1) | insert t values (1)"},
        {29, "insert t values (1), (1), (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        QStringList sent;
        // Finished statements go to this function instead of a server, so the cuts can be read
        // back in the order they were sent.
        BatchInsert insert(head, QStringLiteral("t"), c.limit, [&sent](const QString& sql) { sent << sql; });
        for (int i = 0; i < 3; ++i)
            insert.Add(row);
        // The last statement has to be flushed by hand. At limit 24 the third row makes a
        // statement of just 19 characters, which no further row pushes out.
        insert.Flush();
        EXPECT_EQ(sent.join(QStringLiteral(" | ")).toStdString(), c.statements);
        // The count runs across statements, so it is 3 however the rows were cut, and flushing
        // does not reset it.
        EXPECT_EQ(insert.Rows(), 3);
    }
}

TEST(StatementText, SharedValueIsWrittenOnceAndRepeated)
{
    // The first use escapes the value and keeps it under its key, and TakeSql clears the text but
    // not what was kept. A key must therefore mean one value for as long as the writer lives: the
    // second value given here is ignored and the first is written again.
    StatementWriter w;
    w << Shared{QStringLiteral("note"), QStringLiteral("it's")} << QStringLiteral(", ");
    const QString first = w.TakeSql();
    // The key, not the value, tells the writer what it knows.
    w << Shared{QStringLiteral("note"), QStringLiteral("other")};
    EXPECT_EQ(first.toStdString(), R"('it\'s', )");
    EXPECT_EQ(w.Sql().toStdString(), R"('it\'s')");
}

// The check's expected side: a value that is one for every row is read
// from the one-row table that works it out once, in the order added; the
// stored side reads every column of its own row.
TEST(StatementText, ConstantExpectedValuesComeFromTheirOneRowTable)
{
    // The type and character set decide how a value is made comparable: text is converted to the
    // column's character set and compared as bytes, an int is cast to a signed number.
    TargetColumn text;
    text.name = QStringLiteral("T");
    text.dataType = QStringLiteral("varchar");
    text.charset = QStringLiteral("utf8mb4");
    TargetColumn number;
    number.name = QStringLiteral("N");
    number.dataType = QStringLiteral("int");
    // With no constant added the table still has one row and a dummy column, so a statement that
    // joins kc stays valid.
    EXPECT_EQ(RowComparison().ConstantParts().toStdString(), "(select 0 p0) kc");

    RowComparison row;
    // Constants are numbered among themselves, so the two that follow become p1 and p2 although
    // they are the second and third column. The last one reuses the column description for t.M:
    // the stored side is read from the expression given, not from the column's name.
    row.Add(number, QStringLiteral("t.N"), QStringLiteral("s.N + 1"));
    row.Add(text, QStringLiteral("t.T"), QStringLiteral("'x'"), Expected::Constant);
    row.Add(number, QStringLiteral("t.M"), QStringLiteral("0"), Expected::Constant);
    // The leading v keeps NULL apart from any value: NULL becomes n, while a stored letter n
    // becomes vn. Two NULLs thus compare as equal, which a plain comparison in SQL would not give.
    EXPECT_EQ(row.ExpectedParts().join(QStringLiteral(" | ")).toStdString(),
              "ifnull(concat('v', cast((s.N + 1) as signed)), 'n') | kc.p1 | kc.p2");
    EXPECT_EQ(row.ConstantParts().toStdString(),
              "(select ifnull(concat('v', cast(convert(('x') using utf8mb4) as binary)), 'n') p1, "
              "ifnull(concat('v', cast((0) as signed)), 'n') p2) kc");
    // Stored text is cast to binary without a conversion, since it already has the column's
    // character set. Converting the expected side alone brings both to the same bytes.
    EXPECT_EQ(row.StoredParts().join(QStringLiteral(" | ")).toStdString(),
              "ifnull(concat('v', (t.N)), 'n') | ifnull(concat('v', cast((t.T) as binary)), 'n') | "
              "ifnull(concat('v', (t.M)), 'n')");
}

TEST(StatementText, ReplacementOfAMissingColumnIsRefused)
{
    // The columns to copy do not include M_INDEXUSER, yet a replacement for it is given. Were that
    // let through, the new customer key would be dropped without a word; the exception stops it
    // before a statement is sent.
    StatementWriter w;
    EXPECT_THROW(AppendCopySelectList(w, QStringLiteral("Mac"), {QStringLiteral("M_INDEX")}, QString(),
                                      {{QStringLiteral("M_INDEXUSER"), [](StatementWriter&) {}}}),
                 Exception);
}

}  // namespace
}  // namespace harvoln
