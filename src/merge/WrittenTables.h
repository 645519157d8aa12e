#pragma once
// The target tables a run writes, in the order it first writes them: the
// one list that the checks before the run, the copy and the summary read.
#include <iterator>
#include <string_view>

namespace harvoln {

// How a table's rows come to the target.
enum class Written {
    Added,         // made up by the run: its merge group, its documents
    CopiedWhole,   // every source row, column by column in order
    CopiedLatest,  // each copied customer's latest row, column by column
};

struct WrittenTable {
    const char* name;
    const char* key;
    const char* owner;  // the column naming its customer; nullptr for none
    Written written;
    const char* caption;   // what its rows are, in the operator's words
    const char* copyLine;  // the log line of its copy, for a table copied whole that a customer owns
};

inline constexpr WrittenTable kWrittenTables[] = {
    {"Grupy", "GR_INDEX", nullptr, Written::Added, "grupa połączonych klientów", nullptr},
    {"Userdb", "U_INDEX", "U_INDEX", Written::CopiedWhole, "klienci", nullptr},
    {"Mac", "M_INDEX", "M_INDEXUSER", Written::CopiedWhole, "urządzenia", "Przepisywanie urządzeń"},
    {"UserFvPozycje", "UFV_INDEX", "UFV_INDEXUSER", Written::CopiedWhole, "abonamenty", "Przepisywanie abonamentów"},
    {"UserUwagi", "UU_INDEX", "UU_INDEXUSER", Written::CopiedWhole, "informacje o klientach",
     "Przepisywanie dodatkowych informacji o użytkownikach"},
    {"Pz", "PZ_INDEX", "PZ_INDEXUSER", Written::Added, "wezwania do zapłaty", nullptr},
    {"PzPozycje", "PZP_INDEX", nullptr, Written::Added, "pozycje wezwań", nullptr},
    {"Oplaty", "O_INDEX", "O_INDEXUSER", Written::Added, "wpłaty", nullptr},
    {"Umowy", "UM_INDEX", "UM_INDEXUSER", Written::CopiedLatest, "umowy", nullptr},
};

inline constexpr std::size_t kWrittenTableCount = std::size(kWrittenTables);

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
