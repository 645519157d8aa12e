/*
 * Builds the SQL text that merges one database into another on the same server, as an ordered list
 * for the caller to run on one connection. ReadCopiedColumns fetches the column lists, and
 * FloorStatements weaves them into text without executing anything. The statements pass state to
 * each other through user variables such as @ou and @g, which belong to the connection. The
 * baselines set them once, and later statements use them to shift keys and to pick out the rows
 * just added, so the order of the statements is part of the result.
 */
#include "FloorMerge.h"

#include "billing/RawDb.h"

#include <stdexcept>

namespace harvoln::bench {

namespace {

using billing::RawDb;

const char* const kBilansOtwarcia = "Bilans otwarcia z połączenia baz";
const char* const kPrzelew = "przelew";
const char* const kUmowaOpis = "Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji";
const char* const kUmowaDopisek = " (HARVOLN)";

std::string Name(const std::string& name)
{
    return RawDb::QuoteName(name);
}

std::string DateText(const QDate& date)
{
    return date.toString(Qt::ISODate).toStdString();
}

// The select list of a positional copy: every column of the source table in
// its order, a replacement expression where one is given.
std::string SelectList(const std::vector<std::string>& columns, const std::map<std::string, std::string>& replaced,
                       const std::string& prefix = std::string())
{
    std::string list;
    for (const std::string& column : columns) {
        if (!list.empty())
            list += ", ";
        // A replacement goes in as a raw SQL expression, without quoting or prefix. Columns A and
        // B with B replaced by "B + 1" give "`A`, B + 1". A replacement for a column that is not
        // in the list is ignored.
        const auto it = replaced.find(column);
        list += it != replaced.end() ? it->second : prefix + Name(column);
    }
    return list;
}

const std::vector<std::string>& ColumnsOf(const FloorInput& input, const std::string& table)
{
    const auto it = input.columns.find(table);
    // A missing and an empty list are both refused, because an empty select list would make the
    // INSERT ... SELECT invalid SQL.
    if (it == input.columns.end() || it->second.empty())
        throw std::runtime_error("no column list for source table " + table);
    return it->second;
}

}  // namespace

const std::vector<std::string>& CopiedTables()
{
    static const std::vector<std::string> tables{"Userdb", "Mac", "UserFvPozycje", "UserUwagi", "Umowy"};
    return tables;
}

std::map<std::string, std::vector<std::string>> ReadCopiedColumns(RawDb& db, const std::string& source)
{
    std::map<std::string, std::vector<std::string>> columns;
    for (const std::string& table : CopiedTables()) {
        // The order by position is essential: the copies name no target columns, so the n-th
        // selected value lands in the n-th column of the target table.
        const auto rows =
            db.Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " + db.Quote(source)
                     + " AND TABLE_NAME = " + db.Quote(table) + " ORDER BY ORDINAL_POSITION");
        std::vector<std::string>& list = columns[table];
        for (const RawDb::Row& row : rows)
            list.push_back(row.at(0).value_or(std::string()));
        // information_schema answers with zero rows, not an error, for a table that does not
        // exist, so the absence has to be detected here.
        if (list.empty())
            throw std::runtime_error("source table " + source + "." + table + " not found");
    }
    return columns;
}

namespace {

// What every statement of the floor writes in: names, quoted literals and
// the run's dates.
struct FloorText {
    std::string S;  // "`source`."
    std::string T;  // "`target`."
    std::string today;
    std::string yesterday;
    std::string due;
    // Year and month stay unquoted because they are first joined into the number suffix, which is
    // then quoted as a whole.
    std::string year;
    std::string month;
    std::string bilans;
    std::string przelew;
};

FloorText TextOf(const FloorInput& input, const std::function<std::string(const std::string&)>& quote)
{
    // The values fill FloorText by position and must follow its field order. For a run on
    // 2024-03-01, yesterday is 2024-02-29 and the due date 2024-03-22.
    return {Name(input.source) + ".",
            Name(input.target) + ".",
            quote(DateText(input.today)),
            quote(DateText(input.today.addDays(-1))),
            quote(DateText(input.today.addDays(21))),
            std::to_string(input.today.year()),
            std::to_string(input.today.month()),
            quote(kBilansOtwarcia),
            quote(kPrzelew)};
}

// LAST_INSERT_ID() yields the merge group's key only while the group insert is the latest one on
// the connection. COALESCE turns the NULL of an empty table into 0. The suffix is "/3/2024" when
// the monthly numbering setting is 1 and "/2024" otherwise, including when the setting is absent.
void AddBaselines(std::vector<std::string>& sql, const FloorText& f,
                  const std::function<std::string(const std::string&)>& quote)
{
    const std::string& T = f.T;
    const std::string& year = f.year;
    const std::string& month = f.month;
    // Every baseline in one go, read before anything else changes the target:
    // key offsets, the numbering gaps (highest key minus the number of the
    // latest document), the lowest contract key and the number suffix. The
    // server evaluates all right-hand sides before it assigns any, so none
    // of them may use another variable of this statement.
    sql.push_back(
        "SET @g = LAST_INSERT_ID(),"
        " @ou = (SELECT COALESCE(MAX(U_INDEX), 0) FROM " + T + "Userdb),"
        " @nr = (SELECT COALESCE(MAX(U_NRKLIENTA), 0) FROM " + T + "Userdb),"
        " @mac = (SELECT COALESCE(MAX(M_INDEX), 0) FROM " + T + "Mac),"
        " @ufv = (SELECT COALESCE(MAX(UFV_INDEX), 0) FROM " + T + "UserFvPozycje),"
        " @uu = (SELECT COALESCE(MAX(UU_INDEX), 0) FROM " + T + "UserUwagi),"
        " @pzmax = (SELECT COALESCE(MAX(PZ_INDEX), 0) FROM " + T + "Pz),"
        " @pz = (SELECT COALESCE(MAX(PZ_INDEX), 0) FROM " + T + "Pz) - COALESCE((SELECT COALESCE(PZ_NUMER, 0) FROM " + T
        + "Pz ORDER BY PZ_DATAWYSTAWIENIA DESC LIMIT 1), 0),"
        " @op = (SELECT COALESCE(MAX(O_INDEX), 0) FROM " + T + "Oplaty) - COALESCE((SELECT COALESCE(O_NUMER, 0) FROM "
        + T + "Oplaty ORDER BY O_DATADODANIA DESC LIMIT 1), 0),"
        " @um = (SELECT COALESCE(MIN(UM_INDEX), 0) FROM " + T + "Umowy),"
        " @sfx = IF((SELECT I_VALUE FROM " + T + "INI WHERE I_OPERATOR = 0 AND I_IDENT LIKE "
        + quote("NumeracjaMiesieczna") + " LIMIT 1) = 1, " + quote("/" + month + "/" + year) + ", "
        + quote("/" + year) + ")");
}

// With @ou = 300, source customer 7 becomes 307, so from here on a key above @ou marks a copied
// customer. Each one also gets the merge group's key in U_GRUPA10.
void AddCopies(std::vector<std::string>& sql, const FloorInput& input, const FloorText& f)
{
    const std::string& S = f.S;
    const std::string& T = f.T;
    // Customers, devices, subscription positions and notes: whole rows by
    // position, keys and owners shifted.
    sql.push_back(
        "INSERT INTO " + T + "Userdb SELECT "
        + SelectList(ColumnsOf(input, "Userdb"),
                     {{"U_INDEX", "U_INDEX + @ou"}, {"U_NRKLIENTA", "U_NRKLIENTA + @nr"}, {"U_GRUPA10", "@g"}})
        + " FROM " + S + "Userdb");
    // The row's own key moves by its table's offset, but the owner moves by @ou, exactly like the
    // customer it refers to, which keeps the link intact. With @mac = 40 and @ou = 300, device 5
    // of customer 7 becomes device 45 of customer 307.
    struct Owned {
        const char* table;
        const char* key;
        const char* owner;
        const char* offset;
    };
    const Owned owned[] = {{"Mac", "M_INDEX", "M_INDEXUSER", "@mac"},
                           {"UserFvPozycje", "UFV_INDEX", "UFV_INDEXUSER", "@ufv"},
                           {"UserUwagi", "UU_INDEX", "UU_INDEXUSER", "@uu"}};
    for (const Owned& o : owned) {
        sql.push_back("INSERT INTO " + T + o.table + " SELECT "
                      + SelectList(ColumnsOf(input, o.table), {{o.key, std::string(o.key) + " + " + o.offset},
                                                               {o.owner, std::string(o.owner) + " + @ou"}})
                      + " FROM " + S + o.table);
    }
}

// Reads the balances from the copied customers, so it has to follow AddCopies. A balance of -150
// with 50 overdue gives a request for 50 issued and due yesterday, then one for the remaining 100
// issued today and due in 21 days. At -50 with 50 overdue nothing remains and the second request
// is left out.
void AddOpeningBalances(std::vector<std::string>& sql, const FloorText& f,
                        const std::function<std::string(const std::string&)>& quote)
{
    const std::string& T = f.T;
    const std::string& today = f.today;
    const std::string& yesterday = f.yesterday;
    const std::string& due = f.due;
    const std::string& bilans = f.bilans;
    const std::string& przelew = f.przelew;
    // Opening balances. Requests get their keys from the counter in the
    // order the merge writes them: by customer, the overdue one first.
    sql.push_back(
        "INSERT INTO " + T + "Pz (PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID,"
        " PZ_FORMAPLATNOSCI, PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, PZ_KWOTADOROZLICZENIA)"
        " SELECT r.idx, r.issued, " + bilans + ", r.due, 0, " + przelew + ", 0, r.amount, 0, r.amount FROM ("
        "SELECT U_INDEX AS idx, 0 AS kind, " + yesterday + " AS issued, " + yesterday
        + " AS due, U_SALDOZALEGLE AS amount FROM " + T + "Userdb WHERE U_INDEX > @ou AND U_SALDOZALEGLE > 0"
        " UNION ALL SELECT U_INDEX, 1, " + today + ", " + due + ", -U_SALDO - U_SALDOZALEGLE FROM " + T
        + "Userdb WHERE U_INDEX > @ou AND U_SALDO < 0 AND -U_SALDO > U_SALDOZALEGLE"
        ") r ORDER BY r.idx, r.kind");
    // Each new request gets one position for its full amount. The rows are found by @pzmax, the
    // highest key before the inserts; @pz is no substitute, being that key less the latest
    // document number.
    sql.push_back("INSERT INTO " + T + "PzPozycje (PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL,"
                  " PZP_WARTOSCBRUTTO, PZP_CENABRUTTO) SELECT PZ_INDEX, " + bilans + ", 1, " + quote("szt.") + ", "
                  + quote("BO") + ", PZ_KWOTADOZAPLATY, PZ_KWOTADOZAPLATY FROM " + T
                  + "Pz WHERE PZ_INDEX > @pzmax ORDER BY PZ_INDEX");
    // A credit becomes a payment only when nothing is overdue: a balance of 80 with 0 overdue
    // gives a payment of 80, while a balance of 0 gives neither a payment nor a request for the
    // current part.
    sql.push_back("INSERT INTO " + T + "Oplaty (O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, O_FORMAPLATNOSCI,"
                  " O_KWOTA, O_DATADODANIA) SELECT U_INDEX, " + today + ", " + bilans + ", 0, " + przelew + ", U_SALDO, "
                  + today + " FROM " + T
                  + "Userdb WHERE U_INDEX > @ou AND U_SALDOZALEGLE = 0 AND U_SALDO > 0 ORDER BY U_INDEX");
}

// The inner ROW_NUMBER ranks a customer's contracts by date, and a subquery is needed because
// WHERE cannot filter on a window function of its own level. The outer one runs after that filter,
// so the new keys have no gaps: with @um = -10 they are -11, -12 and so on. The join drops
// contracts without a customer in the source. The explicit column list also keeps the helper
// column `latest` out of the insert.
void AddContracts(std::vector<std::string>& sql, const FloorInput& input, const FloorText& f,
                  const std::function<std::string(const std::string&)>& quote)
{
    const std::string& S = f.S;
    const std::string& T = f.T;
    // Each copied customer's most recent contract, keys below the target's
    // lowest one in customer order.
    sql.push_back("INSERT INTO " + T + "Umowy SELECT "
                  + SelectList(ColumnsOf(input, "Umowy"),
                               {{"UM_INDEX", "@um - ROW_NUMBER() OVER (ORDER BY c.UM_INDEXUSER)"},
                                {"UM_INDEXUSER", "c.UM_INDEXUSER + @ou"},
                                {"UM_OPIS", quote(kUmowaOpis)},
                                {"UM_NUMER", "c.UM_NUMER + 2000000000"},
                                {"UM_NUMERTXT", "CONCAT(c.UM_NUMERTXT, " + quote(kUmowaDopisek) + ")"},
                                {"UM_INDEXSZABLON", "0"}},
                               "c.")
                  + " FROM (SELECT m.*, ROW_NUMBER() OVER (PARTITION BY m.UM_INDEXUSER ORDER BY m.UM_DATAZAWARCIA DESC)"
                    " AS latest FROM " + S + "Umowy m JOIN " + S + "Userdb u ON u.U_INDEX = m.UM_INDEXUSER) c"
                    " WHERE c.latest = 1");
}

// Numbers continue from the latest document because the offset is the highest key minus that
// document's number. Highest key 500 and latest number 120 make the offset 380, so key 501 becomes
// number 121, or "121/2024" with a yearly suffix.
void AddNumbering(std::vector<std::string>& sql, const FloorText& f)
{
    const std::string& T = f.T;
    // Document numbers in the target's style, names and addresses into the
    // new requests; the same rows the merge's numbering touches.
    sql.push_back("UPDATE " + T + "Oplaty SET O_KWOTADOROZLICZENIA = O_KWOTA, O_NUMER = O_INDEX - @op,"
                  " O_NUMERTXT = CONCAT(O_INDEX - @op, @sfx) WHERE O_INDEXUSER > @ou");
    // The left join keeps a request in the update even if no customer matches, in which case its
    // name and address become NULL.
    sql.push_back("UPDATE " + T + "Pz p LEFT JOIN " + T + "Userdb u ON u.U_INDEX = p.PZ_INDEXUSER"
                  " SET p.PZ_NUMER = p.PZ_INDEX - @pz, p.PZ_NUMERTXT = CONCAT(p.PZ_INDEX - @pz, @sfx),"
                  " p.PZ_NAZWISKO = u.U_NAZWISKO, p.PZ_IMIE = u.U_IMIE, p.PZ_ADR_ULICA = u.U_ADR_ULICA,"
                  " p.PZ_ADR_NRDOMU = u.U_ADR_NRDOMU, p.PZ_ADR_NRLOKALU = u.U_ADR_NRLOKALU,"
                  " p.PZ_ADR_KOD = u.U_ADR_KOD, p.PZ_ADR_MIEJSCOWOSC = u.U_ADR_MIEJSCOWOSC,"
                  " p.PZ_SUMABRUTTO = p.PZ_KWOTADOROZLICZENIA WHERE p.PZ_INDEXUSER > @ou");
}

}  // namespace

// Throws if a copied table has no column list, before any statement reaches the caller.
std::vector<std::string> FloorStatements(const FloorInput& input,
                                         const std::function<std::string(const std::string&)>& quote)
{
    const FloorText f = TextOf(input, quote);
    std::vector<std::string> sql;
    sql.push_back("START TRANSACTION");
    // Has to stand directly before the baselines, which pick up this row's key; another
    // auto-increment insert between them would put a different key into @g.
    sql.push_back("INSERT INTO " + f.T + "Grupy (GR_NAZWA, GR_OPERATORID) VALUES (" + quote(input.groupName) + ", 0)");
    AddBaselines(sql, f, quote);
    AddCopies(sql, input, f);
    AddOpeningBalances(sql, f, quote);
    AddContracts(sql, input, f, quote);
    AddNumbering(sql, f);
    sql.push_back("COMMIT");
    return sql;
}

// User variables outlive COMMIT but not the connection, so this works after the run and only where
// the statements ran.
std::string FloorGroupKeyQuery()
{
    return "SELECT @g";
}

}  // namespace harvoln::bench
