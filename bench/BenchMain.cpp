// harvoln-bench: the merge run against the set-based floor.
//
// For each size it generates two identical pairs of fresh databases (a source
// and a target of the same number of customers each), runs the real merge
// core on one pair and the floor on the other, each in a process of its own,
// then proves that both targets hold the same rows and reports time,
// statements and bytes counted by the server, and the client's peak memory.
//
// The server comes from HARVOLN_TEST_HOST, HARVOLN_TEST_PORT,
// HARVOLN_TEST_USER and HARVOLN_TEST_PASSWORD (scripts/bench starts a
// private one and sets them).
#include "BenchData.h"
#include "billing/DatabaseCompare.h"
#include "FloorMerge.h"
#include "Report.h"
#include "RunFigures.h"

#include "billing/RawDb.h"
#include "dataaccess/Connection.h"
#include "dataaccess/StatementObserver.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "merge/TextLogView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace harvoln;
using namespace harvoln::bench;
using billing::CompareDatabases;
using billing::CompareOutcome;
using billing::MaskedValue;
using billing::RawDb;
using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "usage: harvoln-bench [--sizes N,N,...] [--large] [--seed S] [--markdown FILE] [--keep] [--smoke]\n"
    "  --sizes     numbers of customers in source and target (default 1000,10000)\n"
    "  --large     add 100000 customers to the sizes\n"
    "  --seed      seed of the generated data (default 7)\n"
    "  --markdown  also write the tables as Markdown to FILE\n"
    "  --keep      keep the generated databases (their names are printed)\n"
    "  --smoke     two tiny sizes, the second numbered per year; checks results only\n"
    "              (the test suite runs this)\n"
    "The server: HARVOLN_TEST_HOST, HARVOLN_TEST_PORT, HARVOLN_TEST_USER, HARVOLN_TEST_PASSWORD.\n";

const QString kSuccessLine = QStringLiteral("Bazy zostały połączone poprawnie. Dane zapisane.");

// Counts the statements that go through our own data-access layer and the
// time the client waits for each shape of statement.
class StatementCounter : public StatementObserver {
public:
    void BeforeStatement(Connection&, const QByteArray& statement) override
    {
        ++count;
        std::string text = statement.toStdString();
        // The target's name differs from run to run: "T" stands for it.
        for (std::size_t at = text.find(target); !target.empty() && at != std::string::npos; at = text.find(target, at))
            text.replace(at, target.size(), "T");
        current_ = &byShape_[StatementShape(text)];
        start_ = Clock::now();
    }
    void AfterStatement(Connection&) override
    {
        if (current_ == nullptr)
            return;
        ++current_->count;
        current_->seconds += std::chrono::duration<double>(Clock::now() - start_).count();
        current_ = nullptr;
    }
    std::vector<StatementTime> Slowest(std::size_t count) const
    {
        std::vector<StatementTime> times;
        for (const auto& [shape, time] : byShape_)
            times.push_back(StatementTime{shape, time.count, time.seconds});
        std::sort(times.begin(), times.end(), [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
        times.resize(std::min(count, times.size()));
        return times;
    }

    std::string target;  // the target's name as a quoted identifier
    long long count = 0;

private:
    struct Total {
        long long count = 0;
        double seconds = 0;
    };
    std::map<std::string, Total> byShape_;
    Total* current_ = nullptr;
    Clock::time_point start_;
};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- the runs, each in a process of its own ---------------------------------

int RunMergeProcess(const std::string& source, const std::string& target)
{
    const RawDb::Options server = RawDb::Options::FromEnvironment();
    Connection connection(QStringLiteral("Database1"));
    Dc1 = &connection;
    StatementCounter counter;
    counter.target = RawDb::quoteName(target);
    connection.AddObserver(&counter);
    TextLogView view(ConnectionSettings{QString::fromStdString(server.host), QString::number(server.port),
                                        QString::fromStdString(source), QString::fromStdString(server.user),
                                        QString::fromStdString(server.password), QString::fromStdString(target)});
    RunFigures figures;
    ResetPeakMemory();
    figures.rssBeforeKiB = ResidentKiB();
    const Clock::time_point start = Clock::now();
    try {
        RunMerge(view);
    } catch (const std::exception& failure) {
        std::cerr << "The merge failed: " << failure.what() << "\nIts log:\n"
                  << view.LogText().toStdString() << std::endl;
        return 1;
    }
    figures.seconds = SecondsSince(start);
    figures.peakRssKiB = PeakResidentKiB();
    const QStringList lines = view.LogLines();
    if (lines.isEmpty() || lines.last() != kSuccessLine) {
        std::cerr << "The merge did not report success. Its log:\n" << view.LogText().toStdString() << std::endl;
        for (const QString& dialog : view.ErrorDialogs())
            std::cerr << "Error dialog: " << dialog.toStdString() << std::endl;
        return 1;
    }
    figures.clientStatements = counter.count;
    figures.slowest = counter.Slowest(5);
    figures.groupKey = std::to_string(LastRunState().OffsetGrupy);

    const auto readStatus = [&] {
        std::vector<std::pair<std::string, std::string>> rows;
        const auto result = connection.Execute(QByteArray::fromStdString(SessionStatusQuery()), true);
        for (const auto& row : result->rows) {
            if (row.size() >= 2 && row[0] && row[1])
                rows.emplace_back(row[0]->toStdString(), row[1]->toStdString());
        }
        return ParseSessionStatus(rows);
    };
    const SessionCounters first = readStatus();
    const SessionCounters second = readStatus();
    SetServerCounts(figures, first, second);
    std::cout << figures.Serialize() << std::flush;
    return 0;
}

int RunFloorProcess(const std::string& source, const std::string& target)
{
    const RawDb::Options server = RawDb::Options::FromEnvironment();
    std::vector<std::string> statements;
    {
        // The statement texts are ready before the run starts, as a
        // hand-written floor would be.
        RawDb preparation(server);
        FloorInput input;
        input.source = source;
        input.target = target;
        input.columns = ReadCopiedColumns(preparation, source);
        input.today = QDate::currentDate();
        input.groupName = "#FUZJA" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        statements = FloorStatements(input, [&](const std::string& text) { return preparation.quote(text); });
    }

    RunFigures figures;
    ResetPeakMemory();
    figures.rssBeforeKiB = ResidentKiB();
    const Clock::time_point start = Clock::now();
    RawDb db(server);
    for (const std::string& sql : statements)
        db.exec(sql);
    figures.seconds = SecondsSince(start);
    figures.peakRssKiB = PeakResidentKiB();

    const auto readStatus = [&] {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const RawDb::Row& row : db.query(SessionStatusQuery())) {
            if (row.size() >= 2 && row[0] && row[1])
                rows.emplace_back(*row[0], *row[1]);
        }
        return ParseSessionStatus(rows);
    };
    const SessionCounters first = readStatus();
    const SessionCounters second = readStatus();
    SetServerCounts(figures, first, second);
    figures.groupKey = db.scalar(FloorGroupKeyQuery()).value_or("NULL");
    std::cout << figures.Serialize() << std::flush;
    return 0;
}

RunFigures RunInChild(const char* mode, const std::string& source, const std::string& target)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(mode), QString::fromStdString(source), QString::fromStdString(target)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted(-1) || !child.waitForFinished(-1))
        throw std::runtime_error(std::string("could not run ") + mode + ": " + child.errorString().toStdString());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error(std::string(mode) + " failed (its messages are above)");
    return RunFigures::Parse(child.readAllStandardOutput().toStdString());
}

// --- one size ------------------------------------------------------------------

struct Options {
    std::vector<int> sizes{1000, 10000};
    std::uint64_t seed = 7;
    std::string markdown;
    bool keep = false;
    bool alternateNumbering = false;  // every second size numbered per year
};

// Drops the databases of a size however the size ends, unless kept.
class Databases {
public:
    Databases(RawDb& db, bool keep) : db_(db), keep_(keep) {}
    ~Databases()
    {
        for (const std::string& name : names_) {
            try {
                if (keep_)
                    std::cout << "kept database " << name << "\n";
                else
                    billing::DropDatabase(db_, name);
            } catch (const std::exception& failure) {
                std::cerr << "could not drop " << name << ": " << failure.what() << "\n";
            }
        }
    }
    const std::string& Add(std::string name)
    {
        names_.push_back(std::move(name));
        return names_.back();
    }

private:
    RawDb& db_;
    bool keep_;
    std::vector<std::string> names_;
};

void PrintDifferences(const std::string& what, const CompareOutcome& outcome)
{
    std::cerr << "\n******** " << what << " ********\n";
    for (const std::string& line : outcome.differences)
        std::cerr << line << "\n";
    std::cerr << std::flush;
}

// Runs one size. Returns the result; its `identical` is false, after a loud
// account on stderr, when anything did not hold.
SizeResult RunSize(RawDb& db, int customers, bool monthly, const Options& options)
{
    std::cout << "== " << customers << " customers" << std::endl;
    SizeResult result;
    result.customers = customers;

    Databases databases(db, options.keep);
    const std::string prefix = "hvbench_" + std::to_string(::getpid()) + "_" + std::to_string(customers);
    const BenchPair mergePair{databases.Add(prefix + "_merge_src"), databases.Add(prefix + "_merge_tgt")};
    const BenchPair floorPair{databases.Add(prefix + "_floor_src"), databases.Add(prefix + "_floor_tgt")};

    Clock::time_point start = Clock::now();
    const PairData data = CreatePair(db, mergePair, customers, options.seed, monthly);
    CreatePair(db, floorPair, customers, options.seed, monthly);
    std::cout << "   generated both pairs in " << SecondsSince(start) << " s (target numbered per "
              << (monthly ? "month" : "year") << ")" << std::endl;

    bool ok = true;
    for (const auto& [left, right, what] : {std::tuple{mergePair.source, floorPair.source, "sources"},
                                            std::tuple{mergePair.target, floorPair.target, "targets"}}) {
        const CompareOutcome same = CompareDatabases(db, left, right, "merge's", "floor's");
        if (!same.identical) {
            PrintDifferences(std::string("GENERATED ") + what + " OF THE TWO PAIRS DIFFER", same);
            return result;
        }
    }

    const ExpectedRows expected = ExpectedNewRows(db, mergePair.source, data);
    const std::map<std::string, long long> mergeBefore = RowCounts(db, mergePair.target);
    const std::map<std::string, long long> floorBefore = RowCounts(db, floorPair.target);

    result.merge = RunInChild("--run-merge", mergePair.source, mergePair.target);
    result.floor = RunInChild("--run-floor", floorPair.source, floorPair.target);

    start = Clock::now();
    for (const auto& [name, run, target, before] :
         {std::tuple{"merge", &result.merge, mergePair.target, &mergeBefore},
          std::tuple{"floor", &result.floor, floorPair.target, &floorBefore}}) {
        const std::vector<std::string> wrong = CheckNewRows(db, target, *before, expected);
        if (!wrong.empty()) {
            ok = false;
            std::cerr << "\n******** THE " << name << " WROTE UNEXPECTED ROW COUNTS ********\n";
            for (const std::string& line : wrong)
                std::cerr << line << "\n";
        }
        (void)run;
    }
    if (result.merge.groupKey != result.floor.groupKey) {
        ok = false;
        std::cerr << "\n******** MERGE GROUP KEYS DIFFER: merge " << result.merge.groupKey << ", floor "
                  << result.floor.groupKey << " ********\n";
    }
    const CompareOutcome targets =
        CompareDatabases(db, mergePair.target, floorPair.target, "merge", "floor",
                         {MaskedValue{"Grupy", "GR_NAZWA", "GR_INDEX", result.merge.groupKey, "#FUZJA"}});
    if (!targets.identical) {
        ok = false;
        PrintDifferences("TARGETS DIFFER BETWEEN THE MERGE AND THE FLOOR", targets);
    }
    const CompareOutcome sources = CompareDatabases(db, mergePair.source, floorPair.source, "merge", "floor");
    if (!sources.identical) {
        ok = false;
        PrintDifferences("SOURCES DIFFER AFTER THE RUNS", sources);
    }
    result.identical = ok;

    const long long perCustomer = expected.MergeStatementsForCustomers();
    result.mergeStatementsForCustomers = perCustomer;
    std::cout << "   targets " << (ok ? "identical" : "DIFFER") << ": " << targets.tables << " tables, "
              << targets.rows << " rows compared in " << SecondsSince(start) << " s\n"
              << "   new rows: " << expected.Describe() << "\n"
              << "   merge: " << result.merge.seconds << " s, " << result.merge.statements
              << " statements (" << perCustomer << " for the customers' balances and contracts, "
              << result.merge.statements - perCustomer << " besides)\n"
              << "   floor: " << result.floor.seconds << " s, " << result.floor.statements << " statements\n";
    for (const StatementTime& time : result.merge.slowest)
        std::cout << "   merge waited " << time.seconds << " s for " << time.count << " x " << time.shape << "\n";
    std::cout << std::flush;
    return result;
}

int RunBenchmark(const Options& options)
{
    const RawDb::Options server = RawDb::Options::FromEnvironment();
    RawDb db(server);
    std::cout << "server " << server.Address() << ", MariaDB/MySQL " << db.scalar("SELECT VERSION()").value_or("?")
              << std::endl;

    std::vector<SizeResult> results;
    bool ok = true;
    for (std::size_t i = 0; i < options.sizes.size(); ++i) {
        const bool monthly = !options.alternateNumbering || i % 2 == 0;
        results.push_back(RunSize(db, options.sizes[i], monthly, options));
        if (!results.back().identical) {
            ok = false;
            break;
        }
    }

    std::ostringstream tables;
    tables << "## Measured\n\nWall time of each run, both in the same benchmark run; statements and bytes as the "
              "server counted them for the run's session.\n\n"
           << MeasuredTable(results)
           << "\n## Projected at a network's round-trip time\n\nA projection, not a measurement: measured time + "
              "statements x round-trip time.\n\n"
           << ProjectionTable(results)
           << "\n## Statements by kind\n\nThe server's Com_ counters for each run's session.\n\n"
           << StatementMix(results)
           << "\n## Where the merge waits\n\nThe statement shapes the merge waited longest for (numbers shown as #, "
              "texts as ?), timed around each statement by the client.\n\n"
           << SlowestStatements(results);
    std::cout << "\n" << tables.str();
    if (!options.markdown.empty()) {
        std::ofstream out(options.markdown);
        out << tables.str();
        if (!out)
            throw std::runtime_error("could not write " + options.markdown);
    }

    if (ok && results.size() >= 2) {
        // The merge's statements beyond the per-customer ones must not grow
        // with the number of customers.
        std::vector<long long> fixed;
        for (const SizeResult& r : results)
            fixed.push_back(r.merge.statements - r.mergeStatementsForCustomers);
        for (std::size_t i = 1; i < fixed.size(); ++i) {
            if (fixed[i] != fixed[0]) {
                ok = false;
                std::cerr << "\n******** THE MERGE SENT MORE STATEMENTS PER CUSTOMER THAN ITS RULES SAY: "
                          << fixed[0] << " besides the per-customer ones at " << results[0].customers
                          << " customers, " << fixed[i] << " at " << results[i].customers << " ********\n";
            }
        }
    }
    if (!ok) {
        std::cerr << "\nFAILED (see above)." << std::endl;
        return 1;
    }
    std::cout << "\nAll sizes: both runs left identical targets." << std::endl;
    return 0;
}

std::vector<int> ParseSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t end = 0;
        const int value = std::stoi(item, &end);
        if (end != item.size() || value < 1)
            throw std::invalid_argument("not a number of customers: " + item);
        sizes.push_back(value);
    }
    if (sizes.empty())
        throw std::invalid_argument("no sizes given");
    return sizes;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "--run-merge")
            return RunMergeProcess(args[1], args[2]);
        if (args.size() == 3 && args[0] == "--run-floor")
            return RunFloorProcess(args[1], args[2]);

        Options options;
        bool large = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            const auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size())
                    throw std::invalid_argument(arg + " needs a value");
                return args[++i];
            };
            if (arg == "--sizes")
                options.sizes = ParseSizes(value());
            else if (arg == "--large")
                large = true;
            else if (arg == "--seed")
                options.seed = std::stoull(value());
            else if (arg == "--markdown")
                options.markdown = value();
            else if (arg == "--keep")
                options.keep = true;
            else if (arg == "--smoke") {
                options.sizes = {24, 48};
                options.alternateNumbering = true;
            } else if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                return 0;
            } else
                throw std::invalid_argument("unknown argument " + arg);
        }
        if (large)
            options.sizes.push_back(100000);
        return RunBenchmark(options);
    } catch (const std::invalid_argument& wrong) {
        std::cerr << "harvoln-bench: " << wrong.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& failure) {
        std::cerr << "harvoln-bench: " << failure.what() << std::endl;
        return 1;
    }
}
