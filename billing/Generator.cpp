/*
 * Fills a database with made-up billing data: groups, customers, their devices, positions, notes
 * and contracts, payment requests, payments and settings. GenerateBillingData wraps the run in one
 * transaction, and Generate calls one function per table or set of tables, all sharing a
 * Generation object. Rows pass from Values, which builds the SQL text of a row, to BulkInsert,
 * which sends them in batches and needs a final Flush. Group keys and customers are kept in memory
 * because later tables refer to them, so those two steps must run first. Random choices come from
 * a single Rng, so adding, dropping or moving a draw changes the data that follows it.
 */
#include "billing/Generator.h"

#include "billing/RawDb.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace harvoln::billing {

namespace {

// splitmix64: the same sequence on every platform and library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        // Unsigned 64-bit arithmetic wraps by definition, so the overflow in the sum and the
        // products is intended. Only state_ carries over between calls; z is a scrambled copy of
        // it.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0..n-1 (n > 0).
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // a..b inclusive.
    int Between(int a, int b) { return a + Below(b - a + 1); }
    // Takes exactly one draw whatever the list's length. The length is the modulus, though, so
    // adding an entry to a list changes what a seed picks from it.
    template <std::size_t N>
    const char* Pick(const std::array<const char*, N>& list)
    {
        return list[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    std::uint64_t state_;
};

// Keys ascending from a start, now and then skipping 1..4 values.
class KeySequence {
public:
    // The Rng is held by reference and shared with the other draws, so it must outlive the
    // sequence. Without gaps Take draws nothing, which means that switching keyGaps also changes
    // the random values in the rows.
    KeySequence(int first, bool gaps, Rng& rng) : next_(first), gaps_(gaps), rng_(rng) {}
    int Take()
    {
        const int key = next_;
        // The gap is made after the key is taken, so the first key is exactly the start value.
        // From 100, a gap draw of 3 returns 100 now and 104 next time. Keys never repeat within a
        // sequence.
        next_ += 1;
        if (gaps_ && rng_.Below(8) == 0) {
            next_ += rng_.Between(1, 4);
        }
        return key;
    }

private:
    int next_;
    bool gaps_;
    Rng& rng_;
};

// Days since 1970-01-01 <-> civil date (H. Hinnant's algorithms).
int DaysFromCivil(int y, int m, int d)
{
    // The year is counted from March, which puts a leap day at its very end, so January and
    // February belong to the year before. 1970-01-01 becomes year 1969, era 4, year 369 of the
    // era, day 306, and the result is 0.
    y -= m <= 2;
    // Division in C++ rounds towards zero; the shift by 399 makes it round down for negative
    // years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// The inverse of DaysFromCivil. Day 0 gives era 4, year of era 369 and day of year 306, then month
// index 10, which maps to January, and the year goes from 1969 back to 1970.
Civil CivilFromDays(int z)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int y = yoe + era * 400;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    return {y + (m <= 2), m, d};
}

// Runs in Generation's constructor, so text that does not fit ends the run before the first
// INSERT. sscanf must fill all three numbers, and month and day must lie in 1..12 and 1..31.
int ParseDate(const std::string& text)
{
    int y = 0;
    int m = 0;
    int d = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31) {
        throw std::runtime_error("GeneratorOptions: not a YYYY-MM-DD date: '" + text + "'");
    }
    return DaysFromCivil(y, m, d);
}

std::string DateText(int days)
{
    const Civil c = CivilFromDays(days);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

std::string MoneyText(long long cents)
{
    // The sign is written separately because dividing a small negative amount loses it: -50 / 100
    // is 0, yet the text has to be "-0.50". Working in whole cents avoids any rounding.
    const bool negative = cents < 0;
    const long long magnitude = negative ? -cents : cents;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", negative ? "-" : "", magnitude / 100, magnitude % 100);
    return buffer;
}

// One row of values for a multi-row INSERT.
class Values {
public:
    // Values are appended in call order and nothing checks them against the column list, so a
    // chain of calls must follow the columns named in the matching BulkInsert. The connection is
    // used only to quote text.
    explicit Values(const RawDb& db) : db_(db) {}
    Values& Integer(long long value) { return Add(std::to_string(value)); }
    Values& Money(long long cents) { return Add(MoneyText(cents)); }
    Values& Date(int days) { return Add("'" + DateText(days) + "'"); }
    Values& Text(const std::string& value) { return Add(db_.Quote(value)); }
    Values& Null() { return Add("NULL"); }
    std::string Str() const { return "(" + text_ + ")"; }

private:
    Values& Add(const std::string& value)
    {
        if (!text_.empty()) {
            text_ += ',';
        }
        text_ += value;
        return *this;
    }
    const RawDb& db_;
    std::string text_;
};

// Collects rows and sends them as multi-row INSERTs.
class BulkInsert {
public:
    // The columns go into the statement as given, while the database and table names are quoted
    // here.
    BulkInsert(RawDb& db, const std::string& database, const std::string& table, const std::string& columns)
        : db_(db),
          head_("INSERT INTO " + RawDb::QuoteName(database) + "." + RawDb::QuoteName(table) + " (" + columns
                + ") VALUES ")
    {
    }
    // Destruction sends nothing. Rows still in the buffer are lost unless the owner calls Flush
    // after the last Add.
    ~BulkInsert() = default;
    void Add(const Values& values)
    {
        // An empty buffer means that a new statement begins, so the first row follows the head and
        // later ones a comma. Flush clears the buffer to bring this state back.
        buffer_ += buffer_.empty() ? head_ : ",";
        buffer_ += values.Str();
        ++count_;
        // Whichever limit is reached first sends the batch. With short rows, 4500 of them go out
        // as 2000, 2000 and, on the caller's Flush, 500. The size is checked after appending, so a
        // statement can pass the byte limit by part of a row.
        if (++pending_ >= 2000 || buffer_.size() > 1'000'000) {
            Flush();
        }
    }
    void Flush()
    {
        // With nothing pending no statement is sent, so flushing a table that got no rows, or one
        // whose last batch has just gone out, does no harm.
        if (pending_ > 0) {
            db_.Exec(buffer_);
        }
        buffer_.clear();
        pending_ = 0;
    }
    int Count() const { return count_; }

private:
    RawDb& db_;
    std::string head_;
    std::string buffer_;
    int pending_ = 0;
    // Counts rows added over the whole life of the object, whereas pending_ starts again with
    // every batch.
    int count_ = 0;
};

int CountPerCustomer(Rng& rng, double average)
{
    // A uniform draw from 0 to twice the average has that average as its mean: 1.5 gives 0..3. The
    // upper bound is rounded, so 0.2 gives a bound of 0, and then no row is made and no draw is
    // taken.
    const int most = static_cast<int>(std::lround(2.0 * average));
    return most <= 0 ? 0 : rng.Below(most + 1);
}

// Lists: only characters that latin2 and cp1250 both hold.
const std::array<const char*, 20> kMaleFirstNames = {"Jan",       "Piotr",    "Krzysztof", "Andrzej",    "Tomasz",
                                                     "Paweł",     "Michał",   "Łukasz",    "Józef",      "Grzegorz",
                                                     "Stanisław", "Wojciech", "Mikołaj",   "Błażej",     "Przemysław",
                                                     "Zdzisław",  "Jędrzej",  "Bolesław",  "Mieczysław", "Zbigniew"};
const std::array<const char*, 20> kFemaleFirstNames = {"Anna",     "Małgorzata", "Agnieszka", "Barbara",    "Ewa",
                                                       "Elżbieta", "Zofia",      "Jadwiga",   "Bożena",     "Grażyna",
                                                       "Urszula",  "Łucja",      "Żaneta",    "Jolanta",    "Dorota",
                                                       "Halina",   "Gabriela",   "Jagoda",    "Bronisława", "Kamila"};
// Surnames: male form, female form.
const std::array<std::pair<const char*, const char*>, 32> kSurnames = {{
    {"Kowalski", "Kowalska"},
    {"Wiśniewski", "Wiśniewska"},
    {"Wójcik", "Wójcik"},
    {"Kamiński", "Kamińska"},
    {"Lewandowski", "Lewandowska"},
    {"Zieliński", "Zielińska"},
    {"Szymański", "Szymańska"},
    {"Woźniak", "Woźniak"},
    {"Dąbrowski", "Dąbrowska"},
    {"Kozłowski", "Kozłowska"},
    {"Jankowski", "Jankowska"},
    {"Mazur", "Mazur"},
    {"Kwiatkowski", "Kwiatkowska"},
    {"Krawczyk", "Krawczyk"},
    {"Piotrowski", "Piotrowska"},
    {"Grabowski", "Grabowska"},
    {"Pawłowski", "Pawłowska"},
    {"Michalski", "Michalska"},
    {"Król", "Król"},
    {"Jabłoński", "Jabłońska"},
    {"Wróbel", "Wróbel"},
    {"Nowak", "Nowak"},
    {"Żak", "Żak"},
    {"Łuczak", "Łuczak"},
    {"Ślęzak", "Ślęzak"},
    {"Żółkiewski", "Żółkiewska"},
    {"Ćwikliński", "Ćwiklińska"},
    {"Zając", "Zając"},
    {"Bąk", "Bąk"},
    {"Łęcki", "Łęcka"},
    {"Źródłowski", "Źródłowska"},
    {"Śliwa", "Śliwa"},
}};
const std::array<const char*, 24> kStreets = {
    "Długa",       "Krótka",     "Polna",        "Leśna",           "Słoneczna",    "Źródlana",
    "Żeromskiego", "Kościuszki", "Mickiewicza",  "Świętokrzyska",   "Ogrodowa",     "Łąkowa",
    "Zielona",     "Wąska",      "Ściegiennego", "Żwirki i Wigury", "Piłsudskiego", "Sienkiewicza",
    "Grunwaldzka", "Chopina",    "Jagiellońska", "Kręta",           "Aleja Róż",    "Plac Wolności"};
// Towns: as typed, and as an older record typed in capitals.
const std::array<std::pair<const char*, const char*>, 20> kTowns = {{
    {"Łódź", "ŁÓDŹ"},
    {"Gdańsk", "GDAŃSK"},
    {"Kraków", "KRAKÓW"},
    {"Poznań", "POZNAŃ"},
    {"Toruń", "TORUŃ"},
    {"Wrocław", "WROCŁAW"},
    {"Częstochowa", "CZĘSTOCHOWA"},
    {"Świętochłowice", "ŚWIĘTOCHŁOWICE"},
    {"Żagań", "ŻAGAŃ"},
    {"Ćmielów", "ĆMIELÓW"},
    {"Gąbin", "GĄBIN"},
    {"Kępno", "KĘPNO"},
    {"Ełk", "EŁK"},
    {"Źródła", "ŹRÓDŁA"},
    {"Białystok", "BIAŁYSTOK"},
    {"Zduńska Wola", "ZDUŃSKA WOLA"},
    {"Głogów", "GŁOGÓW"},
    {"Oświęcim", "OŚWIĘCIM"},
    {"Łańcut", "ŁAŃCUT"},
    {"Szczebrzeszyn", "SZCZEBRZESZYN"},
}};
// Used both for the customers' standing positions and for the positions of payment requests.
const std::array<const char*, 8> kServices = {"Internet 100 Mb/s",
                                              "Internet światłowodowy 300 Mb/s",
                                              "Telewizja cyfrowa pakiet Złoty",
                                              "Telefon stacjonarny",
                                              "Dzierżawa routera",
                                              "Publiczny adres IP",
                                              "Ochrona antywirusowa",
                                              "Usługa serwisowa u klienta"};
const std::array<const char*, 8> kNotes = {"Klient prosi o kontakt po godzinie 17",
                                           "Zmiana hasła do routera",
                                           "Płatność zawsze z opóźnieniem",
                                           "Klucz do piwnicy u administratora budynku",
                                           "Pies na posesji, uwaga",
                                           "Reklamacja łącza zamknięta",
                                           "Prośba o fakturę na firmę",
                                           "Światłowód doprowadzony do budynku"};
const std::array<const char*, 5> kDeviceDescriptions = {"Router WiFi", "Dekoder TV", "Modem światłowodowy ONT",
                                                        "Punkt dostępowy na strychu", "Telefon VoIP"};
const std::array<const char*, 4> kContractDescriptions = {
    "Umowa o świadczenie usług internetowych", "Umowa na usługi telewizyjne", "Aneks: zmiana prędkości łącza",
    "Umowa promocyjna na 24 miesiące"};
const std::array<const char*, 3> kContractTypes = {"abonament", "promocja", "firma"};
// Taken in order by GroupName and not drawn, so the first groups have these names in this
// sequence.
const std::array<const char*, 5> kGroupNames = {"Osiedle Słoneczne", "Klienci firmowi", "Gmina Łężyca",
                                                "Bloki przy Źródlanej", "Windykacja zaległości"};
const std::array<const char*, 4> kPaymentRemarks = {"Wpłata na konto", "Wpłata w kasie", "Przelew zbiorczy",
                                                    "Nadpłata z poprzedniego okresu"};
const std::array<const char*, 2> kPaymentForms = {"przelew", "gotówka"};

// What later tables need of a customer already written: contracts and devices use the key, while
// payment requests also copy the name and address into their own row.
struct Customer {
    int key = 0;
    std::string nazwisko;
    std::string imie;
    std::string ulica;
    std::string nrDomu;
    std::string nrLokalu;
    std::string kod;
    std::string miejscowosc;
};

// Balances in cents: {z, s}.
std::pair<long long, long long> Balances(int ordinal, Rng& rng)
{
    // The first customer of each case gets fixed amounts, so these are the same for every seed;
    // later ones get drawn amounts.
    const bool first = ordinal < kBalanceCaseCount;
    // Both amounts are drawn before the switch, even for cases that use neither, so each customer
    // takes the same two draws here whatever its case.
    const long long a = rng.Between(1000, 30999);  // 10.00 .. 309.99
    const long long b = rng.Between(1, 29999);
    switch (BalanceCaseOf(ordinal)) {
        case BalanceCase::OverdueOnly:
            return first ? std::pair{3520LL, -3520LL} : std::pair{a, -a};
        case BalanceCase::OverdueAndLargerDebt:
            // b is at least 1, so the debt is strictly larger than the overdue amount.
            return first ? std::pair{12050LL, -30000LL} : std::pair{a, -(a + b)};
        case BalanceCase::DebtNotDue:
            return first ? std::pair{0LL, -8000LL} : std::pair{0LL, -a};
        case BalanceCase::EqualDebtAndOverdue:
            return {5000LL, -5000LL};
        case BalanceCase::Credit:
            return first ? std::pair{0LL, 2500LL} : std::pair{0LL, a};
        case BalanceCase::Zero:
            return {0LL, 0LL};
        case BalanceCase::OverdueAboveDebt:
            // The remainder lies in 0..a-2, which keeps the debt in 1..a-1 and so below the
            // overdue amount. With a = 1000 and b = 2500 it is 1 + 2500 % 999 = 503. a is at least
            // 1000, so the divisor cannot be zero.
            return first ? std::pair{3000LL, -1000LL} : std::pair{a, -(1 + b % (a - 1))};
        case BalanceCase::OverdueWithCredit:
            return first ? std::pair{1500LL, 500LL} : std::pair{a, b};
    }
    return {0LL, 0LL};
}

}  // namespace

BalanceCase BalanceCaseOf(int ordinal)
{
    // The remainder of a negative number is negative in C++; adding the count and reducing again
    // brings it into range. With a count of 8, -1 becomes 7 and 9 becomes 1. The cast relies on
    // the enumerators being numbered from 0 without holes.
    return static_cast<BalanceCase>(((ordinal % kBalanceCaseCount) + kBalanceCaseCount) % kBalanceCaseCount);
}

const char* BalanceCaseName(BalanceCase balanceCase)
{
    switch (balanceCase) {
        case BalanceCase::OverdueOnly:
            return "OverdueOnly";
        case BalanceCase::OverdueAndLargerDebt:
            return "OverdueAndLargerDebt";
        case BalanceCase::DebtNotDue:
            return "DebtNotDue";
        case BalanceCase::EqualDebtAndOverdue:
            return "EqualDebtAndOverdue";
        case BalanceCase::Credit:
            return "Credit";
        case BalanceCase::Zero:
            return "Zero";
        case BalanceCase::OverdueAboveDebt:
            return "OverdueAboveDebt";
        case BalanceCase::OverdueWithCredit:
            return "OverdueWithCredit";
    }
    return "?";
}

namespace {

// What the tables' generators share. They all draw from one sequence, table
// after table, so the order of the draws is what makes a seed give the same
// rows: a new draw goes after the existing ones.
struct Generation {
    // documentDays is raised to at least 1, so SpreadDate never runs backwards from the start.
    // Numbering is monthly only if the setting is present and is exactly "1"; an absent setting or
    // any other text means yearly.
    Generation(RawDb& db, const std::string& database, const GeneratorOptions& options)
        : db(db),
          database(database),
          o(options),
          rng(options.seed),
          documentsFrom(ParseDate(options.documentsFrom)),
          documentDays(options.documentDays < 1 ? 1 : options.documentDays),
          monthly(options.iniNumeracjaMiesieczna && *options.iniNumeracjaMiesieczna == "1")
    {
    }

    RawDb& db;
    // This and the options are references to Generate's own parameters, which outlive the object.
    const std::string& database;
    const GeneratorOptions& o;
    Rng rng;
    // A day number as DaysFromCivil gives it, so dates can be reckoned with plain addition.
    const int documentsFrom;
    const int documentDays;
    const bool monthly;
    // Filled by GenerateGroups and read when customers are drawn; it stays empty if no groups are
    // asked for.
    std::vector<int> groupKeys;
    std::vector<Customer> customers;  // in key order
    GenerationSummary summary;
};

// Past the end of the list the names start over with a number: with five names, ordinal 0 has the
// bare name, ordinal 5 the same name with " 2" and ordinal 10 with " 3".
std::string GroupName(int ordinal)
{
    const int listed = static_cast<int>(kGroupNames.size());
    std::string name = kGroupNames[static_cast<std::size_t>(ordinal % listed)];
    if (ordinal >= listed) {
        name += " " + std::to_string(ordinal / listed + 1);
    }
    return name;
}

void GenerateGroups(Generation& g)
{
    BulkInsert groups(g.db, g.database, "Grupy", "GR_INDEX, GR_NAZWA, GR_OPERATORID");
    KeySequence keys(g.o.firstGroupKey, g.o.keyGaps, g.rng);
    for (int i = 0; i < g.o.groups; ++i) {
        // The key is taken first, so its gap draw comes before the draw for GR_OPERATOR.
        const int key = keys.Take();
        g.groupKeys.push_back(key);
        groups.Add(Values(g.db).Integer(key).Text(GroupName(i)).Integer(g.rng.Between(0, 3)));
    }
    groups.Flush();
    g.summary.groups = groups.Count();
}

// Name and address; the first customer carries every Polish letter.
Customer DrawCustomer(int ordinal, int key, Rng& rng)
{
    Customer c;
    c.key = key;
    // This branch takes no draws for name, street and town, but the house number, flat and
    // postcode below are drawn for the first customer as well.
    if (ordinal == 0) {
        c.nazwisko = "Zażółć-Gęślą";
        c.imie = "Jaźń";
        c.ulica = "Zażółć gęślą jaźń";
        c.miejscowosc = "ŻÓŁĆ GĘŚLĄ JAŹŃ";
    } else {
        const bool female = rng.Below(2) == 0;
        const auto& surname = kSurnames[static_cast<std::size_t>(rng.Below(kSurnames.size()))];
        c.nazwisko = female ? surname.second : surname.first;
        c.imie = female ? rng.Pick(kFemaleFirstNames) : rng.Pick(kMaleFirstNames);
        c.ulica = rng.Pick(kStreets);
        const auto& town = kTowns[static_cast<std::size_t>(rng.Below(kTowns.size()))];
        // About one customer in ten gets the spelling in capitals.
        c.miejscowosc = rng.Below(10) == 0 ? town.second : town.first;
    }
    c.nrDomu = std::to_string(rng.Between(1, 180));
    // One house number in six carries a letter from a to c, as in "12b".
    if (rng.Below(6) == 0) {
        c.nrDomu += static_cast<char>('a' + rng.Below(3));
    }
    // Half the customers have no flat number, and that is stored as an empty text and not as NULL.
    c.nrLokalu = rng.Below(2) == 0 ? std::string() : std::to_string(rng.Between(1, 60));
    char kod[8];
    std::snprintf(kod, sizeof kod, "%02d-%03d", rng.Between(0, 99), rng.Between(0, 999));
    c.kod = kod;
    return c;
}

// One of the groups, or none (0) for about a third of the customers.
int DrawGroup(const std::vector<int>& groupKeys, Rng& rng)
{
    // Without groups the test stops at the first condition and takes no draw. The same condition
    // keeps Below from being called with 0.
    return groupKeys.empty() || rng.Below(3) == 0
               ? 0
               : groupKeys[static_cast<std::size_t>(rng.Below(static_cast<int>(groupKeys.size())))];
}

void GenerateCustomers(Generation& g)
{
    // A negative count converted to size_t would ask for an enormous reservation, hence the test.
    // The loop below makes no rows for such a count.
    g.customers.reserve(static_cast<std::size_t>(g.o.customers > 0 ? g.o.customers : 0));
    BulkInsert users(g.db, g.database, "Userdb",
                     "U_INDEX, U_NRKLIENTA, U_GRUPA10, U_SALDO, U_SALDOZALEGLE, U_NAZWISKO, U_IMIE, "
                     "U_ADR_ULICA, U_ADR_NRDOMU, U_ADR_NRLOKALU, U_ADR_KOD, U_ADR_MIEJSCOWOSC, U_EMAIL, "
                     "U_DATAPRZYLACZENIA");
    KeySequence keys(g.o.firstCustomerKey, g.o.keyGaps, g.rng);
    for (int i = 0; i < g.o.customers; ++i) {
        Customer c = DrawCustomer(i, keys.Take(), g.rng);
        // z is the overdue amount and s the balance, in which debt is negative. The column list
        // names U_SALDO first, so the row takes them in the reverse order.
        const auto [z, s] = Balances(i, g.rng);
        const int group = DrawGroup(g.groupKeys, g.rng);
        Values row(g.db);
        row.Integer(c.key)
            .Integer(static_cast<long long>(g.o.customerNumberBase) + i)
            .Integer(group)
            .Money(s)
            .Money(z)
            .Text(c.nazwisko)
            .Text(c.imie)
            .Text(c.ulica)
            .Text(c.nrDomu)
            .Text(c.nrLokalu)
            .Text(c.kod)
            .Text(c.miejscowosc)
            .Text("klient" + std::to_string(c.key) + "@example.pl");
        // One customer in five has no connection date; the others get a day from 2010-01-01 to
        // 2022-04-27.
        if (g.rng.Below(5) == 0) {
            row.Null();
        } else {
            row.Date(DaysFromCivil(2010, 1, 1) + g.rng.Below(4500));
        }
        users.Add(row);
        // Keys ascend, so the value left after the loop is the highest key. Without customers both
        // fields keep their initial values.
        g.summary.lastCustomerKey = c.key;
        g.summary.lastCustomerNumber = g.o.customerNumberBase + i;
        // Moved only once the row and the summary have been served, since the move may leave the
        // texts in c empty.
        g.customers.push_back(std::move(c));
    }
    users.Flush();
    g.summary.customers = users.Count();
}

void AddDevices(Generation& g, int owner, KeySequence& keys, BulkInsert& devices)
{
    // The count is drawn once, as the loop starts. Keys and inserter belong to the caller, so
    // numbering and batches run on from one customer to the next.
    for (int n = CountPerCustomer(g.rng, g.o.devicesPerCustomer); n > 0; --n) {
        char mac[24];
        std::snprintf(mac, sizeof mac, "02:00:%02x:%02x:%02x:%02x", g.rng.Below(256), g.rng.Below(256),
                      g.rng.Below(256), g.rng.Below(256));
        Values row(g.db);
        row.Integer(keys.Take()).Integer(owner).Text(mac);
        if (g.rng.Below(4) == 0) {
            row.Null();
        } else {
            row.Text(g.rng.Pick(kDeviceDescriptions));
        }
        devices.Add(row);
    }
}

void AddSubscriptionPositions(Generation& g, int owner, KeySequence& keys, BulkInsert& positions)
{
    for (int n = CountPerCustomer(g.rng, g.o.positionsPerCustomer); n > 0; --n) {
        // The calls run from left to right, so the key's gap is drawn first, then the service and
        // then a price from 19.99 to 149.99.
        positions.Add(Values(g.db)
                          .Integer(keys.Take())
                          .Integer(owner)
                          .Text(g.rng.Pick(kServices))
                          .Money(g.rng.Between(1999, 14999)));
    }
}

void AddNotes(Generation& g, int owner, KeySequence& keys, BulkInsert& notes)
{
    for (int n = CountPerCustomer(g.rng, g.o.notesPerCustomer); n > 0; --n) {
        Values row(g.db);
        row.Integer(keys.Take()).Integer(owner).Text(g.rng.Pick(kNotes));
        // One note in six has no date; the rest fall between 2016-01-01 and 2024-03-18.
        if (g.rng.Below(6) == 0) {
            row.Null();
        } else {
            row.Date(DaysFromCivil(2016, 1, 1) + g.rng.Below(3000));
        }
        notes.Add(row);
    }
}

// Mac, UserFvPozycje and UserUwagi, customer by customer.
void GenerateDevicesPositionsAndNotes(Generation& g)
{
    // The three inserters fill side by side and each sends its batch when it is full, so
    // statements for the three tables can alternate.
    BulkInsert devices(g.db, g.database, "Mac", "M_INDEX, M_INDEXUSER, M_MAC, M_OPIS");
    BulkInsert positions(g.db, g.database, "UserFvPozycje", "UFV_INDEX, UFV_INDEXUSER, UFV_NAZWA, UFV_CENABRUTTO");
    BulkInsert notes(g.db, g.database, "UserUwagi", "UU_INDEX, UU_INDEXUSER, UU_TRESC, UU_DATA");
    KeySequence deviceKeys(g.o.firstDeviceKey, g.o.keyGaps, g.rng);
    KeySequence positionKeys(g.o.firstPositionKey, g.o.keyGaps, g.rng);
    KeySequence noteKeys(g.o.firstNoteKey, g.o.keyGaps, g.rng);
    for (const Customer& c : g.customers) {
        // Devices, positions and notes are drawn in turn for each customer. Splitting this into a
        // loop per table would give other rows for the same seed.
        AddDevices(g, c.key, deviceKeys, devices);
        AddSubscriptionPositions(g, c.key, positionKeys, positions);
        AddNotes(g, c.key, noteKeys, notes);
    }
    devices.Flush();
    positions.Flush();
    notes.Flush();
    g.summary.devices = devices.Count();
    g.summary.positions = positions.Count();
    g.summary.notes = notes.Count();
}

// The first customers get fixed counts, so that a small database has every
// case; the rest a uniform count.
int ContractCount(std::size_t ordinal, int maxContracts, Rng& rng)
{
    static constexpr std::array<int, 8> kFirstCounts = {3, 0, 2, 1, 0, 3, 1, 2};
    // Drawn even when a fixed count replaces it, so the later draws do not depend on which was
    // used. The fixed counts go up to 3 and therefore apply only when that is the maximum.
    int count = rng.Below(maxContracts + 1);
    if (maxContracts == 3 && ordinal < kFirstCounts.size()) {
        count = kFirstCounts[ordinal];
    }
    return count;
}

// Distinct dates, ascending, then shuffled: the latest contract must not
// always get the highest key.
std::vector<int> DrawContractDates(int count, Rng& rng)
{
    std::vector<int> dates;
    // The start day is drawn even for a count of 0. Steps of at least 30 days make the dates
    // distinct.
    int day = DaysFromCivil(2012, 1, 1) + rng.Below(2500);
    for (int k = 0; k < count; ++k) {
        dates.push_back(day);
        day += rng.Between(30, 400);
    }
    // Each place from the last down to the second swaps with a random place at or before it, which
    // can be itself. Lists of 0 or 1 date skip this and take no draw.
    for (int k = count - 1; k > 0; --k) {
        std::swap(dates[static_cast<std::size_t>(k)], dates[static_cast<std::size_t>(rng.Below(k + 1))]);
    }
    return dates;
}

Values ContractRow(Generation& g, KeySequence& keys, int owner, int date, long long number)
{
    Values row(g.db);
    // The contract number appears both as a number and inside a text with the contract's year:
    // number 17 dated in 2014 gives "UM/17/2014".
    row.Integer(keys.Take())
        .Integer(owner)
        .Date(date)
        .Text(g.rng.Pick(kContractDescriptions))
        .Integer(number)
        .Text("UM/" + std::to_string(number) + "/" + std::to_string(CivilFromDays(date).year))
        .Integer(g.rng.Between(1, 4));
    // 0, 1 and 2 stand for no period (NULL), 12 months and 24 months, each equally likely.
    const int months = g.rng.Below(3);
    if (months == 0) {
        row.Null();
    } else {
        row.Integer(12 * months);
    }
    if (g.rng.Below(4) == 0) {
        row.Null();
    } else {
        row.Text(g.rng.Pick(kContractTypes));
    }
    return row;
}

void GenerateContracts(Generation& g)
{
    BulkInsert contracts(g.db, g.database, "Umowy",
                         "UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_OPIS, UM_NUMER, UM_NUMERTXT, "
                         "UM_INDEXSZABLON, UM_OKRESMIESIECY, UM_TYP");
    KeySequence keys(g.o.firstContractKey, g.o.keyGaps, g.rng);
    long long number = g.o.contractNumberBase;
    // A negative maximum becomes 0, because ContractCount draws below the maximum plus one and
    // Below needs a positive bound.
    const int maxContracts = g.o.maxContractsPerCustomer < 0 ? 0 : g.o.maxContractsPerCustomer;
    for (std::size_t i = 0; i < g.customers.size(); ++i) {
        const int count = ContractCount(i, maxContracts, g.rng);
        for (const int date : DrawContractDates(count, g.rng)) {
            contracts.Add(ContractRow(g, keys, g.customers[i].key, date, number));
            // Numbers run on across customers in the order of insertion. The dates are shuffled,
            // so a higher number does not mean a later contract.
            ++number;
        }
    }
    contracts.Flush();
    g.summary.contracts = contracts.Count();
}

// Documents are numbered from 1 in each period: a year, or a month.
int NumberingPeriod(int days, bool monthly)
{
    const Civil c = CivilFromDays(days);
    // The result serves only as a key for the counters. March 2024 gives 202403 with monthly
    // numbering and 202400 with yearly numbering.
    return monthly ? c.year * 100 + c.month : c.year * 100;
}

std::string NumberSuffix(int days, bool monthly)
{
    // Must be given the same day and flag as NumberingPeriod, or the text would name another
    // period than the one counted in. The month has no leading zero: "/3/2024", or "/2024" for
    // yearly numbering.
    const Civil c = CivilFromDays(days);
    return monthly ? "/" + std::to_string(c.month) + "/" + std::to_string(c.year) : "/" + std::to_string(c.year);
}

// How many documents of a kind to write; none without customers to own them.
int DocumentTotal(const Generation& g, double perCustomer)
{
    // Written as a negation so that NaN also gives 0 instead of reaching lround. Ten customers at
    // 2.5 each give 25 documents.
    if (g.customers.empty() || !(perCustomer > 0)) {
        return 0;
    }
    return static_cast<int>(std::lround(static_cast<double>(g.customers.size()) * perCustomer));
}

// The documents spread over the range in key order...
int SpreadDate(const Generation& g, int ordinal, int total)
{
    // The product is widened first because it can exceed an int. Four documents over 365 days fall
    // on offsets 0, 91, 182 and 273. total must be positive, and with ordinal below total the
    // offset stays below documentDays.
    return g.documentsFrom + static_cast<int>(static_cast<long long>(ordinal) * g.documentDays / total);
}

// ...but for the last, which alone is the latest: the numbering baselines
// then have one document to go by.
int LatestDocumentDate(const Generation& g)
{
    // The spread ends at offset documentDays - 1 at the latest, so this day lies beyond every
    // other document's date.
    return g.documentsFrom + g.documentDays + 1;
}

const Customer& DrawOwner(Generation& g)
{
    // Needs at least one customer, which DocumentTotal ensures by returning 0 otherwise. The
    // reference stays valid because the list no longer changes once the customers are written.
    return g.customers[static_cast<std::size_t>(g.rng.Below(static_cast<int>(g.customers.size())))];
}

// 1..3 positions of one payment request; returns their sum.
long long AddRequestPositions(Generation& g, int request, BulkInsert& positions)
{
    long long sum = 0;
    for (int p = g.rng.Between(1, 3); p > 0; --p) {
        const long long price = g.rng.Between(1000, 15000);
        sum += price;
        // One draw sets both the unit and the symbol, so "mies." always goes with "ABO" and "szt."
        // with "SERW".
        const bool subscription = g.rng.Below(3) != 0;
        // Money(100) writes the quantity 1.00. With a quantity of one, the position's value and
        // its unit price are the same amount.
        positions.Add(Values(g.db)
                          .Integer(request)
                          .Text(g.rng.Pick(kServices))
                          .Money(100)
                          .Text(subscription ? "mies." : "szt.")
                          .Text(subscription ? "ABO" : "SERW")
                          .Money(price)
                          .Money(price));
    }
    return sum;
}

Values PaymentRequestRow(Generation& g, int key, const Customer& owner, int date, long long sum, long long paid,
                         int number)
{
    const Civil civil = CivilFromDays(date);
    // The order follows the Pz column list in GeneratePaymentRequests. paid and sum each fill two
    // columns, and sum - paid is what remains: an unpaid request over 120.00 has 0.00 paid and
    // 120.00 left. Payment is due 14 days after issue.
    return Values(g.db)
        .Integer(key)
        .Integer(owner.key)
        .Date(date)
        .Date(date + 14)
        .Text("Abonament za okres " + std::to_string(civil.month) + "/" + std::to_string(civil.year))
        .Integer(g.rng.Between(1, 3))
        .Text(g.rng.Pick(kPaymentForms))
        .Money(paid)
        .Money(sum)
        .Money(paid)
        .Money(sum - paid)
        .Money(sum)
        .Integer(number)
        .Text(std::to_string(number) + NumberSuffix(date, g.monthly))
        .Text(owner.nazwisko)
        .Text(owner.imie)
        .Text(owner.ulica)
        .Text(owner.nrDomu)
        .Text(owner.nrLokalu)
        .Text(owner.kod)
        .Text(owner.miejscowosc);
}

// Pz with their PzPozycje.
void GeneratePaymentRequests(Generation& g)
{
    const int total = DocumentTotal(g, g.o.paymentRequestsPerCustomer);
    // Returns before any key or draw is taken, so the random sequence goes on untouched for the
    // payments.
    if (total <= 0) {
        return;
    }
    BulkInsert requests(g.db, g.database, "Pz",
                        "PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_DATAPLATNOSCI, PZ_UWAGI, PZ_OPERATORID, "
                        "PZ_FORMAPLATNOSCI, PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, "
                        "PZ_KWOTADOROZLICZENIA, PZ_SUMABRUTTO, PZ_NUMER, PZ_NUMERTXT, PZ_NAZWISKO, PZ_IMIE, "
                        "PZ_ADR_ULICA, PZ_ADR_NRDOMU, PZ_ADR_NRLOKALU, PZ_ADR_KOD, PZ_ADR_MIEJSCOWOSC");
    BulkInsert positions(g.db, g.database, "PzPozycje",
                         "PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
                         "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO");
    KeySequence keys(g.o.firstPaymentRequestKey, g.o.keyGaps, g.rng);
    // A period not seen before starts at 0, so the increment below gives its first document number
    // 1.
    std::map<int, int> numbers;  // last number per period
    for (int i = 0; i < total; ++i) {
        const int key = keys.Take();
        const Customer& owner = DrawOwner(g);
        const int date = i == total - 1 ? LatestDocumentDate(g) : SpreadDate(g, i, total);
        // The positions come before the request row because the row needs their sum. Their batches
        // can therefore reach the server ahead of the request they belong to.
        const long long sum = AddRequestPositions(g, key, positions);
        // A third of the requests are wholly unpaid and the rest are paid in full; there are no
        // partial payments.
        const long long paid = g.rng.Below(3) == 0 ? 0 : sum;
        const int number = ++numbers[NumberingPeriod(date, g.monthly)];
        requests.Add(PaymentRequestRow(g, key, owner, date, sum, paid, number));
    }
    requests.Flush();
    positions.Flush();
    g.summary.paymentRequests = requests.Count();
    g.summary.paymentRequestPositions = positions.Count();
}

// Oplaty, numbered by the period of the day they were added.
void GeneratePayments(Generation& g)
{
    const int total = DocumentTotal(g, g.o.paymentsPerCustomer);
    if (total <= 0) {
        return;
    }
    BulkInsert payments(g.db, g.database, "Oplaty",
                        "O_INDEX, O_INDEXUSER, O_DATAWPLATY, O_DATADODANIA, O_UWAGI, O_OPERATORID, "
                        "O_FORMAPLATNOSCI, O_KWOTA, O_KWOTADOROZLICZENIA, O_NUMER, O_NUMERTXT");
    KeySequence keys(g.o.firstPaymentKey, g.o.keyGaps, g.rng);
    // Added dates need not ascend with the keys, since each lies 0 to 2 days after the payment.
    // Around the turn of a period, payments of the old and the new one can alternate, and the map
    // keeps both counts going.
    std::map<int, int> numbers;  // last number per period
    for (int i = 0; i < total; ++i) {
        const int key = keys.Take();
        const Customer& owner = DrawOwner(g);
        int paidOn = SpreadDate(g, i, total);
        int addedOn = paidOn + g.rng.Below(3);
        // Other payments are added at offset documentDays + 1 at the latest, the very day this one
        // is paid. Three more days make it the latest by the added date too.
        if (i == total - 1) {
            paidOn = LatestDocumentDate(g);
            addedOn = paidOn + 3;
        }
        const long long amount = g.rng.Between(2000, 20000);
        // One payment in four keeps an open amount between 0 and its full value; the others are
        // settled.
        const long long toSettle = g.rng.Below(4) == 0 ? g.rng.Between(0, static_cast<int>(amount)) : 0;
        // A payment made on 2023-12-31 and added on 2024-01-01 takes its number from 2024.
        const int number = ++numbers[NumberingPeriod(addedOn, g.monthly)];
        payments.Add(Values(g.db)
                         .Integer(key)
                         .Integer(owner.key)
                         .Date(paidOn)
                         .Date(addedOn)
                         .Text(g.rng.Pick(kPaymentRemarks))
                         .Integer(g.rng.Between(1, 3))
                         .Text(g.rng.Pick(kPaymentForms))
                         .Money(amount)
                         .Money(toSettle)
                         .Integer(number)
                         .Text(std::to_string(number) + NumberSuffix(addedOn, g.monthly)));
    }
    payments.Flush();
    g.summary.payments = payments.Count();
}

void GenerateIni(Generation& g)
{
    BulkInsert ini(g.db, g.database, "INI", "I_IDENT, I_OPERATOR, I_VALUE");
    // An absent option writes no row at all, which differs from writing "0", although g.monthly is
    // false in both cases.
    if (g.o.iniNumeracjaMiesieczna) {
        ini.Add(Values(g.db).Text("NumeracjaMiesieczna").Integer(0).Text(*g.o.iniNumeracjaMiesieczna));
    }
    if (g.o.iniDecoys) {
        // Has the same identifier but belongs to operator 7 and holds the opposite of the setting
        // in force, so a query that leaves out I_OPERATOR can come upon the wrong value.
        ini.Add(Values(g.db).Text("NumeracjaMiesieczna").Integer(7).Text(g.monthly ? "0" : "1"));
        ini.Add(Values(g.db).Text("NazwaFirmy").Integer(0).Text("Quendrinx Sieć Światłowodowa Sp. z o.o."));
    }
    ini.Flush();
    g.summary.iniRows = ini.Count();
}

// The tables in the order Generator.h lists them; that order is part of
// what a seed means.
GenerationSummary Generate(RawDb& db, const std::string& database, const GeneratorOptions& options)
{
    // Built once per run, so the random sequence, the kept keys and the summary start afresh with
    // every call.
    Generation g(db, database, options);
    GenerateGroups(g);
    GenerateCustomers(g);
    GenerateDevicesPositionsAndNotes(g);
    GenerateContracts(g);
    GeneratePaymentRequests(g);
    GeneratePayments(g);
    GenerateIni(g);
    return g.summary;
}

}  // namespace

GenerationSummary GenerateBillingData(RawDb& db, const std::string& database, const GeneratorOptions& options)
{
    // The texts with Polish letters are sent as UTF-8, and the server reads them by the
    // connection's character set; under another one the letters would be misread. The test comes
    // first, so a refused call leaves no transaction open.
    const std::string& charset = db.ConnectionOptions().charset;
    if (charset != "utf8mb4" && charset != "utf8" && charset != "utf8mb3") {
        throw std::runtime_error("GenerateBillingData needs a utf8mb4 connection, not " + charset);
    }
    db.Exec("START TRANSACTION");
    try {
        const GenerationSummary summary = Generate(db, database, options);
        // COMMIT stands inside the try block, so its failure also leads to the rollback, and the
        // summary is returned only once the data has been committed.
        db.Exec("COMMIT");
        return summary;
    } catch (...) {
        // A failing ROLLBACK is swallowed here so that the caller gets the exception that stopped
        // the run. The final throw, outside the inner handler, passes on that first exception.
        try {
            db.Exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

}  // namespace harvoln::billing
