// The billing schema (billing/schema.sql) on the private server: it loads
// side by side in utf8mb4 and latin2 and allows the merge's statements.
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using harvoln::billing::BillingTables;
using harvoln::billing::RawDb;

// Makes billing databases on the test server and checks them in two ways. The first test reads
// information_schema and compares table names, engine, character set, named columns and a few
// column types for a utf8mb4 and a latin2 database. The second runs a chain of SQL statements in
// one latin2 database, where later steps rely on the default database, rows and temporary tables
// left by earlier ones, so their order matters. Columns serves the first test as the lookup from
// column name to type.
class SchemaTest : public harvoln::test::DatabaseTest {
protected:
    // column -> COLUMN_TYPE of one table.
    std::map<std::string, std::string> Columns(const std::string& database, const std::string& table)
    {
        // A table that does not exist gives no rows and so an empty map; at() on it then throws,
        // while count() reports 0.
        std::map<std::string, std::string> columns;
        for (const auto& row : db().Query("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                          "WHERE TABLE_SCHEMA="
                                          + db().Quote(database) + " AND TABLE_NAME=" + db().Quote(table))) {
            columns[*row[0]] = *row[1];
        }
        return columns;
    }
};

// Every column the merge names, and the extra columns the tool never
// names (whole rows travel).
const std::map<std::string, std::vector<std::string>> kNamedColumns = {
    {"Userdb",
     {"U_INDEX", "U_NRKLIENTA", "U_GRUPA10", "U_SALDO", "U_SALDOZALEGLE", "U_NAZWISKO", "U_IMIE", "U_ADR_ULICA",
      "U_ADR_NRDOMU", "U_ADR_NRLOKALU", "U_ADR_KOD", "U_ADR_MIEJSCOWOSC", "U_EMAIL", "U_DATAPRZYLACZENIA"}},
    {"Mac", {"M_INDEX", "M_INDEXUSER", "M_MAC", "M_OPIS"}},
    {"UserFvPozycje", {"UFV_INDEX", "UFV_INDEXUSER", "UFV_NAZWA", "UFV_CENABRUTTO"}},
    {"UserUwagi", {"UU_INDEX", "UU_INDEXUSER", "UU_TRESC", "UU_DATA"}},
    {"Grupy", {"GR_INDEX", "GR_NAZWA", "GR_OPERATORID"}},
    {"Umowy",
     {"UM_INDEX", "UM_INDEXUSER", "UM_DATAZAWARCIA", "UM_OPIS", "UM_NUMER", "UM_NUMERTXT", "UM_INDEXSZABLON",
      "UM_OKRESMIESIECY", "UM_TYP"}},
    {"Pz", {"PZ_INDEX",          "PZ_INDEXUSER",       "PZ_DATAWYSTAWIENIA",    "PZ_DATAPLATNOSCI",
            "PZ_UWAGI",          "PZ_OPERATORID",      "PZ_FORMAPLATNOSCI",     "PZ_KWOTAWPLACONA",
            "PZ_KWOTADOZAPLATY", "PZ_KWOTAROZLICZONA", "PZ_KWOTADOROZLICZENIA", "PZ_SUMABRUTTO",
            "PZ_NUMER",          "PZ_NUMERTXT",        "PZ_NAZWISKO",           "PZ_IMIE",
            "PZ_ADR_ULICA",      "PZ_ADR_NRDOMU",      "PZ_ADR_NRLOKALU",       "PZ_ADR_KOD",
            "PZ_ADR_MIEJSCOWOSC"}},
    {"PzPozycje",
     {"PZP_INDEXPZ", "PZP_NAZWAUSLUGI", "PZP_ILOSC", "PZP_JEDNMIARY", "PZP_SYMBOL", "PZP_WARTOSCBRUTTO",
      "PZP_CENABRUTTO"}},
    {"Oplaty",
     {"O_INDEX", "O_INDEXUSER", "O_DATAWPLATY", "O_DATADODANIA", "O_UWAGI", "O_OPERATORID", "O_FORMAPLATNOSCI",
      "O_KWOTA", "O_KWOTADOROZLICZENIA", "O_NUMER", "O_NUMERTXT"}},
    {"INI", {"I_IDENT", "I_OPERATOR", "I_VALUE"}},
};

TEST_F(SchemaTest, LoadsSideBySideInUtf8mb4AndLatin2)
{
    // Both databases are made before the first check, so each is inspected while the other exists,
    // and the queries below have to filter on TABLE_SCHEMA.
    const std::string unicode = NewBillingDatabase("utf8mb4", "schema_u");
    const std::string latin2 = NewBillingDatabase("latin2", "schema_l");
    for (const auto& [database, charset] :
         std::vector<std::pair<std::string, std::string>>{{unicode, "utf8mb4"}, {latin2, "latin2"}}) {
        SCOPED_TRACE(database);
        std::set<std::string> tables;
        // TABLES holds only the collation, such as latin2_general_ci; the join turns it into its
        // character set, latin2.
        for (const auto& row :
             db().Query("SELECT T.TABLE_NAME, T.ENGINE, C.CHARACTER_SET_NAME FROM information_schema.TABLES T "
                        "JOIN information_schema.COLLATION_CHARACTER_SET_APPLICABILITY C "
                        "ON C.COLLATION_NAME=T.TABLE_COLLATION WHERE T.TABLE_SCHEMA="
                        + db().Quote(database))) {
            tables.insert(*row[0]);
            EXPECT_EQ(*row[1], "InnoDB") << *row[0];
            EXPECT_EQ(*row[2], charset) << *row[0];
        }
        // Comparing whole sets makes a missing table and an extra one both fail. The two iterators
        // come from separate calls, so BillingTables() must return the same container each time.
        EXPECT_EQ(tables, std::set<std::string>(BillingTables().begin(), BillingTables().end()));
        for (const auto& [table, names] : kNamedColumns) {
            const auto columns = Columns(database, table);
            for (const std::string& name : names) {
                // Checked in one direction only: a column that is not in kNamedColumns passes.
                // EXPECT lets one run report every missing name.
                EXPECT_TRUE(columns.count(name)) << table << "." << name;
            }
        }
        const auto userdb = Columns(database, "Userdb");
        // COLUMN_TYPE is compared as full text, so "int(11) unsigned" would fail too. The signed
        // range matters to the -1 key and the overflow in the next test.
        EXPECT_EQ(userdb.at("U_INDEX"), "int(11)");
        EXPECT_EQ(userdb.at("U_SALDO"), "decimal(12,2)");
        EXPECT_EQ(userdb.at("U_SALDOZALEGLE"), "decimal(12,2)");
        EXPECT_EQ(Columns(database, "Umowy").at("UM_NUMER"), "int(11)");
        EXPECT_EQ(Columns(database, "Umowy").at("UM_DATAZAWARCIA"), "date");
        // Only the first seven characters are compared, so the length of the varchar is left open.
        EXPECT_EQ(Columns(database, "INI").at("I_VALUE").substr(0, 7), "varchar");
        // A column can have a character set other than its table's default, so a text column is
        // checked on its own.
        EXPECT_EQ(*db().Scalar("SELECT CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA="
                               + db().Quote(database) + " AND TABLE_NAME='Userdb' AND COLUMN_NAME='U_NAZWISKO'"),
                  charset);
        // The merge statements insert into these three tables without giving a key, so the server
        // has to number the rows.
        for (const auto& [table, key] : std::vector<std::pair<std::string, std::string>>{
                 {"Pz", "PZ_INDEX"}, {"Oplaty", "O_INDEX"}, {"Grupy", "GR_INDEX"}}) {
            EXPECT_EQ(
                *db().Scalar("SELECT EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=" + db().Quote(database)
                             + " AND TABLE_NAME=" + db().Quote(table) + " AND COLUMN_NAME=" + db().Quote(key)),
                "auto_increment")
                << table;
        }
    }
}

// The statements of the merge run against the schema:
// working copies made by "create temporary table ... select *", shifted keys,
// whole rows inserted by position, inserts naming only some columns, negative
// contract keys, and the UM_NUMER overflow.
TEST_F(SchemaTest, AllowsTheMergeStatements)
{
    const std::string target = NewBillingDatabase("latin2", "schema_m");
    const std::string t = Name(target);
    RawDb& d = db();
    // Unqualified names below, the temporary tables among them, resolve to this database; the
    // merge's own inserts name it through t.
    d.Exec("USE " + t);
    d.Exec("INSERT INTO Userdb (U_INDEX, U_NRKLIENTA, U_NAZWISKO, U_EMAIL) VALUES (1, 7, 'Łęcki', 'a@b.pl')");
    // The number is chosen for the overflow below: 147483648 + 2000000000 = 2147483648, one more
    // than a signed int holds.
    d.Exec(
        "INSERT INTO Umowy (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_NUMER, UM_NUMERTXT) "
        "VALUES (5, 1, '2020-02-03', 147483648, 'UM/1')");
    // The copy keeps the order of the columns, which the insert by position needs, but not the
    // indexes, so shifting keys in it cannot hit a duplicate.
    d.Exec("CREATE TEMPORARY TABLE IF NOT EXISTS UserdbZrodlo select * from Userdb");
    // The copied row goes from customer number 7 to 17 and from key 1 to 2. This must come before
    // the insert, or the row would return under the key it already has.
    d.Exec(
        "update UserdbZrodlo set U_NRKLIENTA=U_NRKLIENTA + 10, U_INDEX=U_INDEX + 1, U_GRUPA10=3 "
        "order by U_NRKLIENTA");
    d.Exec("insert into " + t + ".Userdb select * from UserdbZrodlo");
    // The update never touched U_EMAIL, so finding it under key 2 shows that the values landed in
    // their own columns.
    EXPECT_EQ(*d.Scalar("SELECT U_EMAIL FROM Userdb WHERE U_INDEX=2"), "a@b.pl");

    d.Exec("insert into " + t + ".Grupy (GR_NAZWA, GR_OPERATORID) values ('#FUZJA2024-01-01 10:00:00', 0)");
    EXPECT_EQ(d.ScalarInt("SELECT last_insert_ID()"), 1);
    d.Exec("insert " + t + ".Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID, "
           "PZ_FORMAPLATNOSCI,PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, PZ_KWOTADOROZLICZENIA) "
           "values ( 2, '2024-01-01', 'Bilans otwarcia z połączenia baz', '2024-01-22', 0, 'przelew', 0, 120.5, 0, "
           "120.5)");
    // Read straight after the insert into Pz, because a later insert that generates a key would
    // replace the value. The position inserted next refers to this key.
    const auto pz = d.ScalarInt("SELECT last_insert_ID()");
    d.Exec("insert " + t + ".PzPozycje(PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
           "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO) values ( " + std::to_string(pz) +
           ", 'Bilans otwarcia z połączenia baz', 1, 'szt.', 'BO', 120.5, 120.5)");
    d.Exec("insert " + t + ".Oplaty(O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, O_FORMAPLATNOSCI, "
           "O_KWOTA, O_DATADODANIA) values ( 2, '2024-01-01', 'Bilans otwarcia z połączenia baz', 0, 'przelew', "
           "25, '2024-01-01')");
    // Assignments in a single-table update run from left to right, so O_NUMERTXT sees the new
    // O_NUMER: key 1 gives 1 - 0 = 1 and then "1/1/2024".
    d.Exec("update " + t + ".Oplaty set O_KWOTADOROZLICZENIA = O_KWOTA, O_NUMER=O_INDEX-0, "
           "O_NUMERTXT = concat(O_NUMER, '/1/2024') where O_INDEXUSER>1");
    EXPECT_EQ(*d.Scalar("SELECT O_NUMERTXT FROM Oplaty"), "1/1/2024");
    EXPECT_EQ(*d.Scalar("SELECT PZ_KWOTADOZAPLATY FROM Pz"), "120.50");

    // Takes just the newest contract of customer 1, here the one with key 5.
    d.Exec(
        "CREATE TEMPORARY TABLE IF NOT EXISTS UmowyZrodlo select * from Umowy where UM_INDEXUSER=1 "
        "order by UM_DATAZAWARCIA desc limit 1");
    // The negative key keeps the copy apart from contract 5 when it goes back into Umowy.
    d.Exec(
        "update UmowyZrodlo set UM_INDEX=-1, UM_NUMERTXT=concat(UM_NUMERTXT, ' (HARVOLN)') "
        "where UM_INDEXUSER=1");
    // The update has to fail rather than clip the number to 2147483647, and the row must keep
    // 147483648 for the next statement.
    EXPECT_THROW(d.Exec("update UmowyZrodlo set UM_NUMER=UM_NUMER + 2000000000"), std::runtime_error);
    // Subtracting first brings the number to 0, so the result is 2000000000 and fits the column.
    d.Exec("update UmowyZrodlo set UM_NUMER=UM_NUMER - 147483648 + 2000000000");
    d.Exec("insert into " + t + ".Umowy select * from UmowyZrodlo");
    EXPECT_EQ(*d.Scalar("SELECT UM_NUMERTXT FROM Umowy WHERE UM_INDEX=-1"), "UM/1 (HARVOLN)");

    // A value that is not a number must be stored and read back unchanged, though the setting's
    // reader may expect digits.
    d.Exec("INSERT INTO INI (I_IDENT, I_OPERATOR, I_VALUE) VALUES ('NumeracjaMiesieczna', 0, 'abc')");
    EXPECT_EQ(*d.Scalar("select I_VALUE from " + t + ".INI where I_OPERATOR=0 and I_IDENT like 'NumeracjaMiesieczna'"),
              "abc");
}

}  // namespace
