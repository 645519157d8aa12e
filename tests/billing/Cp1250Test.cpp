// A connection through the MySQL C API with character set cp1250 (as the
// program's own connection is) writes and reads back Polish text exactly,
// in utf8mb4 and in latin2 tables.
#include "billing/RawDb.h"
#include "dataaccess/Cp1250.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <stdexcept>
#include <string>

namespace {

using harvoln::billing::RawDb;

const std::string kPolish = "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ";

// kPolish and "Żółć" in Windows-1250, one byte a letter.
const std::string kPolishCp1250 = "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF";
const std::string kZolcCp1250 = "\xAF\xF3\xB3\xE6";

// The plain MySQL C API, as the program uses it: SET_CHARSET_NAME cp1250.
class Cp1250Connection {
public:
    Cp1250Connection()
    {
        const RawDb::Options options = harvoln::test::ServerOptions();
        mysql_ = mysql_init(nullptr);
        const unsigned int protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(mysql_, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "cp1250");
        if (mysql_real_connect(mysql_, options.host.c_str(), options.user.c_str(), options.password.c_str(), nullptr,
                               options.port, nullptr, 0)
            == nullptr) {
            const std::string message = "test server unreachable at " + options.Address() + ": " + mysql_error(mysql_);
            mysql_close(mysql_);
            throw std::runtime_error(message);
        }
    }
    ~Cp1250Connection() { mysql_close(mysql_); }

    void exec(const std::string& sql)
    {
        if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
            throw std::runtime_error(std::string("MySQL error: ") + mysql_error(mysql_));
        }
    }
    std::string single(const std::string& sql)
    {
        exec(sql);
        MYSQL_RES* result = mysql_store_result(mysql_);
        if (result == nullptr) {
            throw std::runtime_error("no result");
        }
        MYSQL_ROW row = mysql_fetch_row(result);
        std::string value =
            row != nullptr && row[0] != nullptr ? std::string(row[0], mysql_fetch_lengths(result)[0]) : "<none>";
        mysql_free_result(result);
        return value;
    }
    std::string quote(const std::string& bytes)
    {
        std::string buffer(bytes.size() * 2 + 1, '\0');
        buffer.resize(mysql_real_escape_string(mysql_, buffer.data(), bytes.data(), bytes.size()));
        return "'" + buffer + "'";
    }
    std::string charset() { return mysql_character_set_name(mysql_); }

private:
    MYSQL* mysql_ = nullptr;
};

class Cp1250Test : public harvoln::test::DatabaseTest {};

TEST_F(Cp1250Test, WritesAndReadsBackPolishTextInUtf8mb4AndLatin2Tables)
{
    const std::string& cp1250 = kPolishCp1250;
    Cp1250Connection connection;
    ASSERT_EQ(connection.charset(), "cp1250");
    const std::string unicode = NewBillingDatabase("utf8mb4", "cp_u");
    const std::string latin2 = NewBillingDatabase("latin2", "cp_l");
    for (const auto& [database, storedHex] : std::vector<std::pair<std::string, std::string>>{
             // ą ć ę ł ń ó ś ź ż, blank, Ą Ć Ę Ł Ń Ó Ś Ź Ż in the table's own encoding.
             {unicode, "C485C487C499C582C584C3B3C59BC5BAC5BC20C484C486C498C581C583C393C59AC5B9C5BB"},
             {latin2, "B1E6EAB3F1F3B6BCBF20A1C6CAA3D1D3A6ACAF"}}) {
        SCOPED_TRACE(database);
        const std::string d = Name(database) + ".";
        connection.exec("INSERT INTO " + d + "Userdb (U_INDEX, U_NAZWISKO, U_ADR_MIEJSCOWOSC) VALUES (1, "
                        + connection.quote(cp1250) + ", " + connection.quote(cp1250) + ")");
        connection.exec("INSERT INTO " + d + "INI (I_IDENT, I_OPERATOR, I_VALUE) VALUES ('Test', 0, "
                        + connection.quote(cp1250) + ")");
        // Read back through cp1250: the same bytes.
        EXPECT_EQ(connection.single("SELECT U_NAZWISKO FROM " + d + "Userdb WHERE U_INDEX=1"), cp1250);
        EXPECT_EQ(connection.single("SELECT I_VALUE FROM " + d + "INI WHERE I_IDENT='Test'"), cp1250);
        // Stored as the right characters: the table's own bytes, and the
        // same text when read over utf8mb4.
        EXPECT_EQ(*db().Scalar("SELECT HEX(U_NAZWISKO) FROM " + d + "Userdb WHERE U_INDEX=1"), storedHex);
        EXPECT_EQ(*db().Scalar("SELECT U_ADR_MIEJSCOWOSC FROM " + d + "Userdb WHERE U_INDEX=1"), kPolish);
        // A search with a cp1250 literal finds the row.
        EXPECT_EQ(
            connection.single("SELECT COUNT(*) FROM " + d + "Userdb WHERE U_NAZWISKO=" + connection.quote(cp1250)),
            "1");
        // Text written over utf8mb4 reads as the right cp1250 bytes.
        db().Exec("UPDATE " + d + "Userdb SET U_IMIE=" + db().Quote("Żółć") + " WHERE U_INDEX=1");
        EXPECT_EQ(connection.single("SELECT U_IMIE FROM " + d + "Userdb WHERE U_INDEX=1"), kZolcCp1250);
    }
}

// The program's own code page table and the server's agree on every byte the
// code page defines, so that what the program writes is what the server
// stores. (The five undefined bytes are the server's '?' and the program's
// C1 controls: they only need to survive a round trip, tested with the
// table.)
TEST_F(Cp1250Test, ProgramAndServerMapEveryDefinedByteAlike)
{
    const QByteArray upperHalf = [] {
        QByteArray bytes;
        for (int byte = 0x80; byte < 0x100; ++byte)
            bytes.append(static_cast<char>(byte));
        return bytes;
    }();
    const QString server = QString::fromStdString(
        *db().Scalar("SELECT CONVERT(_cp1250 X'" + upperHalf.toHex().toStdString() + "' USING utf8mb4)"));
    const QString program = harvoln::FromCp1250(upperHalf);
    ASSERT_EQ(server.size(), 128);
    for (int i = 0; i < 128; ++i) {
        const int byte = 0x80 + i;
        if (byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98)
            continue;
        EXPECT_EQ(program.at(i).unicode(), server.at(i).unicode()) << "byte 0x" << std::hex << byte;
    }
}

}  // namespace
