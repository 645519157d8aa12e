#pragma once
// The target tables a run writes, in the order it first writes them, and the
// documents among them that it numbers: the one catalogue that the checks
// before the run, the copy, the numbering and the summary read.
#include <iterator>
#include <string_view>

namespace harvoln {

// How a table's rows come to the target.
enum class Written {
    Added,         // made up by the run: its merge group, its documents
    CopiedWhole,   // every source row, column by column in order
    CopiedLatest,  // each copied customer's latest row, column by column
};

// How many row writes the run makes in a table, as a cluster counts them in
// its write set.
enum class RowWrites {
    One,               // one row a run
    EachSourceRow,     // a row for every source row
    EachSourceOwner,   // a row for every source customer that has any, one customer's at most
    EachRequest,       // a row for every payment request the opening balances make
    EachPaymentTwice,  // a row for every payment the opening balances make, written, then numbered
};

struct WrittenTable {
    const char* name;
    const char* key;
    const char* owner;  // the column naming its customer; nullptr for none
    Written written;
    const char* caption;   // what its rows are, in the operator's words
    const char* copyLine;  // the log line of its copy, for a table copied whole that a customer owns
    RowWrites writes;
};

inline constexpr WrittenTable kWrittenTables[] = {
    {"Grupy", "GR_INDEX", nullptr, Written::Added, "grupa połączonych klientów", nullptr, RowWrites::One},
    {"Userdb", "U_INDEX", "U_INDEX", Written::CopiedWhole, "klienci", nullptr, RowWrites::EachSourceRow},
    {"Mac", "M_INDEX", "M_INDEXUSER", Written::CopiedWhole, "urządzenia", "Przepisywanie urządzeń",
     RowWrites::EachSourceRow},
    {"UserFvPozycje", "UFV_INDEX", "UFV_INDEXUSER", Written::CopiedWhole, "abonamenty", "Przepisywanie abonamentów",
     RowWrites::EachSourceRow},
    {"UserUwagi", "UU_INDEX", "UU_INDEXUSER", Written::CopiedWhole, "informacje o klientach",
     "Przepisywanie dodatkowych informacji o użytkownikach", RowWrites::EachSourceRow},
    {"Pz", "PZ_INDEX", "PZ_INDEXUSER", Written::Added, "wezwania do zapłaty", nullptr, RowWrites::EachRequest},
    {"PzPozycje", "PZP_INDEX", nullptr, Written::Added, "pozycje wezwań", nullptr, RowWrites::EachRequest},
    {"Oplaty", "O_INDEX", "O_INDEXUSER", Written::Added, "wpłaty", nullptr, RowWrites::EachPaymentTwice},
    {"Umowy", "UM_INDEX", "UM_INDEXUSER", Written::CopiedLatest, "umowy", nullptr, RowWrites::EachSourceOwner},
};

inline constexpr std::size_t kWrittenTableCount = std::size(kWrittenTables);

// The written table of that name; a name the run does not write fails the
// build where a constant needs it.
constexpr const WrittenTable& WrittenTableNamed(std::string_view name)
{
    for (const WrittenTable& table : kWrittenTables)
        if (name == table.name)
            return table;
    throw "not a table the run writes";
}

// The documents of one kind the run writes and numbers, continuing the
// number of the target's latest document.
struct NumberedDocuments {
    const WrittenTable& written;  // its table, key and owner
    const char* date;             // the latest document has the latest date, then the highest key
    const char* number;
    const char* numberText;
    const char* alsoSet;  // further assignments of the numbering's update
};

inline constexpr NumberedDocuments kNumberedPayments{WrittenTableNamed("Oplaty"), "O_DATADODANIA", "O_NUMER",
                                                     "O_NUMERTXT", "O_KWOTADOROZLICZENIA = O_KWOTA"};
inline constexpr NumberedDocuments kNumberedRequests{WrittenTableNamed("Pz"), "PZ_DATAWYSTAWIENIA", "PZ_NUMER",
                                                     "PZ_NUMERTXT", "PZ_SUMABRUTTO = PZ_KWOTADOROZLICZENIA"};

// Copied column by column in order: the source's and the target's columns
// must match.
constexpr bool CopiedByPosition(const WrittenTable& table)
{
    return table.written != Written::Added;
}

// Its rows belong to a customer: every table with an owner column but the
// customers' own.
constexpr bool OwnedByCustomer(const WrittenTable& table)
{
    return table.owner && std::string_view(table.owner) != table.key;
}

}  // namespace harvoln
