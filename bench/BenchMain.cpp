// harvoln-bench: the merge run against the set-based floor and against the
// per-customer reference ("before").
//
// For each size it generates identical pairs of fresh databases (a source and
// a target of the same number of customers each), runs the real merge core on
// one pair, the floor on another and, at sizes the reference can manage, the
// reference on a third, each in a process of its own, then proves that all
// targets hold the same rows and reports time, statements and bytes counted by
// the server, the client's peak memory and the longest the merge keeps the
// window from its events.
//
// The server comes from HARVOLN_TEST_HOST, HARVOLN_TEST_PORT,
// HARVOLN_TEST_USER and HARVOLN_TEST_PASSWORD (scripts/bench starts a
// private one and sets them).
#include "BenchData.h"
#include "billing/DatabaseCompare.h"
#include "EventGaps.h"
#include "FloorMerge.h"
#include "ReferenceMerge.h"
#include "Report.h"
#include "RunFigures.h"

#include "billing/RawDb.h"
#include "dataaccess/Connection.h"
#include "dataaccess/StatementObserver.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"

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

// Goes to standard output for --help and to standard error after a bad argument. The --run-merge,
// --run-before and --run-floor modes are not listed, as the benchmark passes them to its own child
// processes.
const char* const kUsage =
    "usage: harvoln-bench [--sizes N,N,...] [--large | --huge] [--bare-keys] [--no-before] [--seed S]\n"
    "                     [--markdown FILE] [--json FILE] [--keep] [--smoke]\n"
    "  --sizes      numbers of customers in source and target (default 1000,10000)\n"
    "  --large      sizes 1000,10000,100000, each with the schema's indexes and with\n"
    "               primary keys only (--sizes and --bare-keys still choose)\n"
    "  --huge       1000000 customers with the schema's indexes (--sizes and --bare-keys\n"
    "               still choose)\n"
    "  --bare-keys  drop every secondary index of the generated databases\n"
    "  --no-before  leave out the per-customer reference (it runs up to 10000 customers)\n"
    "  --seed       seed of the generated data (default 7)\n"
    "  --markdown   also write the tables as Markdown to FILE\n"
    "  --json       also write the figures of each size as JSON to FILE\n"
    "  --keep       keep the generated databases (their names are printed)\n"
    "  --smoke      two small sizes, the second numbered per year and with primary keys\n"
    "               only; checks results only (the test suite runs this)\n"
    "The server: HARVOLN_TEST_HOST, HARVOLN_TEST_PORT, HARVOLN_TEST_USER, HARVOLN_TEST_PASSWORD.\n";

// RunMergeProcess accepts a run when this is the last line of its log. The text must match the
// logged one letter for letter, Polish characters included, or a good run counts as failed.
const QString kSuccessLine = QStringLiteral("Bazy zostały połączone poprawnie. Dane zapisane.");

// The reference is quadratic in the customers: beyond this it would take the
// benchmark's whole time.
constexpr int kBeforeMaxCustomers = 10000;

// Counts the statements that go through our own data-access layer and the
// time the client waits for each shape of statement.
class StatementCounter : public StatementObserver {
public:
    // Finds the total of the statement's shape and starts the clock; AfterStatement adds the
    // elapsed time to that total. The two must alternate, since there is room for one open
    // statement.
    void BeforeStatement(Connection&, const QByteArray& statement) override
    {
        ++count;
        // An empty target has to be excluded in the loop below: find would match it at the same
        // position again and again, and the loop would insert "T" without end.
        std::string text = statement.toStdString();
        // The target's name differs from run to run: "T" stands for it.
        for (std::size_t at = text.find(target); !target.empty() && at != std::string::npos; at = text.find(target, at))
            text.replace(at, target.size(), "T");
        // The pointer survives later insertions because std::map does not move its elements. With
        // a vector or a similar container it could dangle by the time AfterStatement uses it.
        current_ = &byShape_[StatementShape(text)];
        // Read last, so that the copying and shaping of the text above stay out of the measured
        // wait.
        start_ = Clock::now();
    }
    void AfterStatement(Connection&) override
    {
        // Null when no statement is open, for example on a second call for the same statement;
        // there is then no start time to measure from.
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
        // Cutting works because the list is already sorted by falling time. The minimum matters:
        // resizing to 5 with three shapes seen would append two empty entries.
        times.resize(std::min(count, times.size()));
        return times;
    }
    // Sums over all shapes, not just the slowest, so that the result can be set against the time
    // of the whole run.
    double Waited() const
    {
        double seconds = 0;
        for (const auto& [shape, time] : byShape_)
            seconds += time.seconds;
        return seconds;
    }

    // Set it before the observer is attached, and quoted as the statements write it. Otherwise the
    // name stays in the shapes, and the same statement gets a different shape in each run.
    std::string target;  // the target's name as a quoted identifier
    long long count = 0;

private:
    struct Total {
        long long count = 0;
        double seconds = 0;
    };
    std::map<std::string, Total> byShape_;
    // Points into byShape_ while a statement is open, and is null between statements.
    Total* current_ = nullptr;
    Clock::time_point start_;
};

// Clock is steady, so a change of the system time during a run cannot distort or reverse the
// difference.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- the runs, each in a process of its own ---------------------------------

// The merge core, or the per-customer reference with `reference`.
int RunMergeProcess(const std::string& source, const std::string& target, bool reference)
{
    const char* const name = reference ? "reference" : "merge";
    const RawDb::Options server = RawDb::Options::FromEnvironment();
    Connection connection(QStringLiteral("Database1"));
    // Dc1 outlives this function but points at a local object, so it may be used no longer than
    // the run lasts. The process ends soon after this function returns.
    Dc1 = &connection;
    StatementCounter counter;
    counter.target = RawDb::QuoteName(target);
    connection.AddObserver(&counter);
    EventTimingView view(ConnectionSettings{QString::fromStdString(server.host), QString::number(server.port),
                                            QString::fromStdString(source), QString::fromStdString(server.user),
                                            QString::fromStdString(server.password), QString::fromStdString(target)});
    RunFigures figures;
    // Resetting the peak keeps the memory of the setup above out of the run's figure, and the
    // resident size read next gives the level the run started from.
    ResetPeakMemory();
    figures.rssBeforeKiB = ResidentKiB();
    RunState state;
    MergeOptions options;
    options.state = &state;
    CheckTimes checkTimes;
    options.checkTimes = &checkTimes;
    const Clock::time_point start = Clock::now();
    try {
        if (reference)
            reference::RunReferenceMerge(view, options);
        else
            RunMerge(view, options);
    } catch (const std::exception& failure) {
        std::cerr << "The " << name << " failed: " << failure.what() << "\nIts log:\n"
                  << view.LogText().toStdString() << std::endl;
        return 1;
    }
    // Time and peak memory are taken before the log is examined and the status is queried, so this
    // checking does not weigh on the measured run.
    figures.seconds = SecondsSince(start);
    figures.peakRssKiB = PeakResidentKiB();
    const QStringList lines = view.LogLines();
    // A run can fail without throwing and say so in its log or in error dialogs, so returning
    // normally proves nothing. The test for an empty list comes first because last() needs at
    // least one element.
    if (lines.isEmpty() || lines.last() != kSuccessLine) {
        std::cerr << "The " << name << " did not report success. Its log:\n"
                  << view.LogText().toStdString() << std::endl;
        for (const QString& dialog : view.ErrorDialogs())
            std::cerr << "Error dialog: " << dialog.toStdString() << std::endl;
        return 1;
    }
    // A merge that succeeded is still refused here: without both ends of the timed stretch, its
    // event gaps would enter the report as if they had been measured.
    if (!view.Gaps().Complete()) {
        std::cerr << "The " << name << "'s log lacks the end of the bulk copy or the commit, which time its "
                  << "event gaps. Its log:\n"
                  << view.LogText().toStdString() << std::endl;
        return 1;
    }
    figures.longestEventGap = view.Gaps().Longest();
    figures.repeatCheckSeconds = checkTimes.repeat;
    figures.writtenRowsCheckSeconds = checkTimes.writtenRows;
    figures.eventPoints = view.Gaps().Points();
    figures.longestGapEndPoint = view.Gaps().LongestEndPoint();
    // Read before the status queries below, which use the observed connection and would otherwise
    // be counted as statements of the merge.
    figures.clientStatements = counter.count;
    figures.waitedSeconds = counter.Waited();
    figures.slowest = counter.Slowest(5);
    // RunsAgree compares this key between the runs and uses it to name the row of Grupy whose name
    // may differ.
    figures.groupKey = std::to_string(state.OffsetGrupy);

    // Session counters belong to one connection, so the query has to go through the connection the
    // run used; a new one would report its own, nearly empty counters. Rows lacking a name or a
    // value are skipped.
    const auto readStatus = [&] {
        std::vector<std::pair<std::string, std::string>> rows;
        const auto result = connection.Execute(QByteArray::fromStdString(SessionStatusQuery()), true);
        for (const auto& row : result->rows) {
            if (row.size() >= 2 && row[0] && row[1])
                rows.emplace_back(row[0]->toStdString(), row[1]->toStdString());
        }
        return ParseSessionStatus(rows);
    };
    // Reading the status adds to the session's counters itself. Two readings in a row, with
    // nothing between them, show how much one reading adds, and SetServerCounts receives both.
    const SessionCounters first = readStatus();
    const SessionCounters second = readStatus();
    SetServerCounts(figures, first, second);
    std::cout << figures.Serialize() << std::flush;
    return 0;
}

int RunFloorProcess(const std::string& source, const std::string& target)
{
    const RawDb::Options server = RawDb::Options::FromEnvironment();
    // Filled inside the block below, on a connection that closes at its end. The counters are read
    // per session, so the queries of the preparation do not show up in the floor's figures.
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
        // The time makes this name differ from the one in another run's target, which is why
        // RunsAgree masks it when it compares Grupy.
        input.groupName =
            "#FUZJA" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        statements = FloorStatements(input, [&](const std::string& text) { return preparation.Quote(text); });
    }

    RunFigures figures;
    ResetPeakMemory();
    figures.rssBeforeKiB = ResidentKiB();
    // Started before the connection is opened, so connecting is part of the floor's time.
    const Clock::time_point start = Clock::now();
    RawDb db(server);
    for (const std::string& sql : statements)
        db.Exec(sql);
    figures.seconds = SecondsSince(start);
    figures.peakRssKiB = PeakResidentKiB();

    const auto readStatus = [&] {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const RawDb::Row& row : db.Query(SessionStatusQuery())) {
            if (row.size() >= 2 && row[0] && row[1])
                rows.emplace_back(*row[0], *row[1]);
        }
        return ParseSessionStatus(rows);
    };
    const SessionCounters first = readStatus();
    const SessionCounters second = readStatus();
    SetServerCounts(figures, first, second);
    // Asked after both status readings, so it is not counted. A missing key becomes the text NULL,
    // which can never equal the merge's numeric key, and RunsAgree then reports the difference.
    figures.groupKey = db.Scalar(FloorGroupKeyQuery()).value_or("NULL");
    std::cout << figures.Serialize() << std::flush;
    return 0;
}

// Starts this same program again, with the mode as its first argument, and waits for it. A fresh
// process keeps the memory of one run out of the figures of the next.
RunFigures RunInChild(const char* mode, const std::string& source, const std::string& target)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(mode), QString::fromStdString(source), QString::fromStdString(target)});
    // Standard error passes straight through, so the child's messages appear as they are written,
    // while standard output is held back for RunFigures::Parse.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    // -1 switches off the default limit of 30 seconds, which a large size could exceed.
    if (!child.waitForStarted(-1) || !child.waitForFinished(-1))
        throw std::runtime_error(std::string("could not run ") + mode + ": " + child.errorString().toStdString());
    // The exit status is tested first because the exit code has a meaning only after a normal
    // exit, not after a crash.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error(std::string(mode) + " failed (its messages are above)");
    return RunFigures::Parse(child.readAllStandardOutput().toStdString());
}

// --- one size ------------------------------------------------------------------

// One size of the run: its customers, its keys, its target's numbering.
struct SizeCase {
    int customers = 0;
    bool bareKeys = false;
    bool monthly = true;
};

struct Options {
    std::vector<SizeCase> cases;
    std::uint64_t seed = 7;
    std::string markdown;
    std::string json;
    bool keep = false;
    // Permission, not a promise: RunSize still leaves the reference out above kBeforeMaxCustomers.
    bool before = true;
    bool smoke = false;  // the statement limit fails the run
};

// Drops the databases of a size however the size ends, unless kept.
class Databases {
public:
    Databases(RawDb& db, bool keep) : db_(db), keep_(keep) {}
    ~Databases()
    {
        // An exception must not leave a destructor, least of all while another one is unwinding
        // the stack, as that would end the program. Each failure is printed instead, and the next
        // database still gets its turn.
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
    // Called before the database is created, so that one whose creation or filling breaks off
    // half-way is on the list as well. The returned reference holds until the next call, which may
    // move the strings; pairFor copies it at once.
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

// One pair and what runs on it.
struct Run {
    const char* name;  // as the messages call it
    const char* mode;  // the child process's argument
    BenchPair pair;
    // Points into the SizeResult of RunSize, which therefore has to stay in place as long as the
    // list of runs is used.
    RunFigures* figures;
    // Filled after generation and before the first run starts; CheckNewRows measures the target's
    // growth from it.
    std::map<std::string, long long> rowsBefore;
};

// Fills every pair with the same generated data; with bare keys, drops the
// secondary indexes of all of them.
PairData GeneratePairs(RawDb& db, const std::vector<Run>& runs, const SizeCase& size, const Options& options)
{
    Clock::time_point start = Clock::now();
    PairData data;
    // Each round overwrites the summary. The arguments that decide the rows are the same for all
    // pairs, so the last summary holds for each of them.
    for (const Run& run : runs)
        data = CreatePair(db, run.pair, size.customers, options.seed, size.monthly);
    // Three pairs of 1000 customers in 4 s make 2 * 3 * 1000 / 4 = 1500 customers per second. A
    // measured time of zero gives 0 rather than a division by zero.
    const double seconds = SecondsSince(start);
    // Each pair is two databases of this many customers.
    const double perSecond = seconds > 0 ? 2.0 * static_cast<double>(runs.size()) * size.customers / seconds : 0;
    std::cout << "   generated " << runs.size() << " pairs in " << seconds << " s, "
              << static_cast<long long>(perSecond) << " customers per second (target numbered per "
              << (size.monthly ? "month" : "year") << ")" << std::endl;
    if (size.bareKeys) {
        // The clock is set again so that the time printed for dropping does not include the
        // generation.
        start = Clock::now();
        int dropped = 0;
        for (const Run& run : runs) {
            for (const std::string& database : {run.pair.source, run.pair.target})
                dropped += DropSecondaryIndexes(db, database);
        }
        std::cout << "   dropped " << dropped << " secondary indexes in " << 2 * runs.size() << " databases in "
                  << SecondsSince(start) << " s" << std::endl;
    }
    return data;
}

// Every pair holds what the merge's pair holds before any run.
bool PairsAlike(RawDb& db, const std::vector<Run>& runs)
{
    // Comparing each pair with the first is enough, as two pairs that both equal it equal each
    // other. Three pairs need four comparisons: two of sources and two of targets.
    const BenchPair& mergePair = runs.front().pair;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        for (const auto& [left, right, what] : {std::tuple{mergePair.source, runs[i].pair.source, "sources"},
                                                std::tuple{mergePair.target, runs[i].pair.target, "targets"}}) {
            const CompareOutcome same = CompareDatabases(db, left, right, "merge's", std::string(runs[i].name) + "'s");
            if (!same.identical) {
                PrintDifferences(std::string("GENERATED ") + what + " OF THE PAIRS DIFFER", same);
                return false;
            }
        }
    }
    return true;
}

// After the runs: every target gained the expected rows, and every other
// run left the merge's target and source. `rowsCompared` counts the target
// rows compared.
bool RunsAgree(RawDb& db, const std::vector<Run>& runs, const ExpectedRows& expected, const SizeResult& result,
               long long& rowsCompared)
{
    // Once false it stays false, but the checks go on, so one failed run shows everything that
    // differs and not just the first finding.
    bool ok = true;
    for (const Run& run : runs) {
        const std::vector<std::string> wrong = CheckNewRows(db, run.pair.target, run.rowsBefore, expected);
        if (!wrong.empty()) {
            ok = false;
            std::cerr << "\n******** THE " << run.name << " WROTE UNEXPECTED ROW COUNTS ********\n";
            for (const std::string& line : wrong)
                std::cerr << line << "\n";
        }
    }
    const BenchPair& mergePair = runs.front().pair;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const Run& other = runs[i];
        // Checked apart from the rows, because the mask below is given the merge's key and does
        // not fit a group stored under another one.
        if (other.figures->groupKey != result.merge.groupKey) {
            ok = false;
            std::cerr << "\n******** MERGE GROUP KEYS DIFFER: merge " << result.merge.groupKey << ", " << other.name
                      << " " << other.figures->groupKey << " ********\n";
        }
        // The merge's group carries the time of its run in GR_NAZWA, so that one value cannot
        // agree between targets. The mask covers just the row with this key and the prefix #FUZJA;
        // other names in Grupy still have to match.
        const CompareOutcome targets =
            CompareDatabases(db, mergePair.target, other.pair.target, "merge", other.name,
                             {MaskedValue{"Grupy", "GR_NAZWA", "GR_INDEX", result.merge.groupKey, "#FUZJA"}});
        rowsCompared += targets.rows;
        if (!targets.identical) {
            ok = false;
            PrintDifferences(std::string("TARGETS DIFFER BETWEEN THE MERGE AND THE ") + other.name, targets);
        }
        // Compared without a mask, since no run has a reason to put its own time into a source.
        // This finds a run that changed its source in a way the merge did not.
        const CompareOutcome sources = CompareDatabases(db, mergePair.source, other.pair.source, "merge", other.name);
        if (!sources.identical) {
            ok = false;
            PrintDifferences(std::string("SOURCES DIFFER AFTER THE RUNS OF THE MERGE AND THE ") + other.name, sources);
        }
    }
    return ok;
}

void PrintSize(const SizeResult& result, std::size_t targets, long long rowsCompared, double compareSeconds,
               const ExpectedRows& expected)
{
    // Resident memory is measured in KiB and printed in MiB: 51200 KiB appear as 50 MiB.
    std::cout << "   " << targets << " targets " << (result.identical ? "identical" : "DIFFER") << ": " << rowsCompared
              << " rows compared in " << compareSeconds << " s\n"
              << "   new rows: " << expected.Describe() << "\n"
              << "   merge: " << result.merge.seconds << " s, " << result.merge.statements << " statements (limit "
              << MergeStatementLimit(result.customers) << "), longest event gap " << result.merge.longestEventGap
              << " s (" << result.merge.eventPoints << " points after the bulk copy), peak RSS "
              << result.merge.peakRssKiB / 1024.0 << " MiB\n"
              << "   floor: " << result.floor.seconds << " s, " << result.floor.statements << " statements\n";
    if (result.before)
        std::cout << "   reference: " << result.before->seconds << " s, " << result.before->statements
                  << " statements\n";
    for (const StatementTime& time : result.merge.slowest)
        std::cout << "   merge waited " << time.seconds << " s for " << time.count << " x " << time.shape << "\n";
    std::cout << std::flush;
}

// Runs one size. Returns the result; its `identical` is false, after a loud
// account on stderr, when anything did not hold.
SizeResult RunSize(RawDb& db, const SizeCase& size, const Options& options)
{
    const int customers = size.customers;
    std::cout << "== " << customers << " customers" << (size.bareKeys ? ", primary keys only" : "") << std::endl;
    SizeResult result;
    result.customers = customers;
    result.bareKeys = size.bareKeys;
    // Engaging the optional has two effects: the reference joins the list of runs below, and its
    // figures get a place to be stored. Left empty, it makes PrintSize skip the reference's line.
    if (options.before && customers <= kBeforeMaxCustomers)
        result.before.emplace();

    // Has to exist before the first name is made. Its destructor then cleans up on each way out:
    // the normal return, the early one, and an exception from a failed child.
    Databases databases(db, options.keep);
    // The process number keeps benchmarks running at the same time on one server apart, and the
    // suffix separates the two key variants of one size, as in hvbench_4711_1000_bare_merge_src.
    const std::string prefix =
        "hvbench_" + std::to_string(::getpid()) + "_" + std::to_string(customers) + (size.bareKeys ? "_bare" : "");
    const auto pairFor = [&](const std::string& what) {
        return BenchPair{databases.Add(prefix + "_" + what + "_src"), databases.Add(prefix + "_" + what + "_tgt")};
    };
    // The merge's run first: every other run is compared with it.
    std::vector<Run> runs{{"merge", "--run-merge", pairFor("merge"), &result.merge, {}},
                          {"floor", "--run-floor", pairFor("floor"), &result.floor, {}}};
    if (result.before)
        runs.push_back({"reference", "--run-before", pairFor("before"), &*result.before, {}});

    const PairData data = GeneratePairs(db, runs, size, options);
    // Has to come before the runs: afterwards, a difference in the starting data could not be told
    // from one that a run made.
    if (!PairsAlike(db, runs))
        return result;

    // Worked out from the merge's source alone, which stands for the others now that the pairs are
    // known to be alike.
    const ExpectedRows expected = ExpectedNewRows(db, runs.front().pair.source, data);
    for (Run& run : runs)
        run.rowsBefore = RowCounts(db, run.pair.target);
    // One after another, so that the timed runs do not compete with each other for the server and
    // the machine.
    for (Run& run : runs)
        *run.figures = RunInChild(run.mode, run.pair.source, run.pair.target);

    const Clock::time_point start = Clock::now();
    long long rowsCompared = 0;
    result.identical = RunsAgree(db, runs, expected, result, rowsCompared);
    result.referenceStatementsForCustomers = expected.ReferenceStatementsForCustomers();
    PrintSize(result, runs.size(), rowsCompared, SecondsSince(start), expected);
    return result;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // A path that cannot be opened also ends here: the stream is already in a failed state, the
    // output above does nothing, and the test fires.
    if (!out)
        throw std::runtime_error("could not write " + path);
}

int RunBenchmark(const Options& options)
{
    const RawDb::Options server = RawDb::Options::FromEnvironment();
    RawDb db(server);
    std::cout << "server " << server.Address() << ", MariaDB/MySQL " << db.Scalar("SELECT VERSION()").value_or("?")
              << std::endl;

    std::vector<SizeResult> results;
    bool ok = true;
    // A size whose check fails ends the loop, as larger ones would take long and prove little
    // after that. The results so far, the failed one included, still go into the report.
    for (const SizeCase& size : options.cases) {
        results.push_back(RunSize(db, size, options));
        if (!results.back().identical) {
            ok = false;
            break;
        }
    }
    for (const SizeResult& r : results) {
        // Going over the limit is always printed but turns into a failure only with --smoke:
        // without it, ok keeps the value it had. Sizes that already failed are passed over.
        if (r.identical && r.merge.statements > MergeStatementLimit(r.customers)) {
            std::cerr << "\n******** THE MERGE SENT " << r.merge.statements << " STATEMENTS FOR " << r.customers
                      << " CUSTOMERS, MORE THAN ITS LIMIT OF " << MergeStatementLimit(r.customers) << " ********\n";
            ok = ok && !options.smoke;
        }
    }

    // The outcomes go into the report and have no influence on the exit code; a missed target does
    // not fail the run.
    const std::vector<TargetOutcome> targets = CheckTargets(results);
    // Built once as text, so that the console and the Markdown file get the same tables.
    std::ostringstream tables;
    tables << "## Measured\n\nWall time of each run, all in the same benchmark run; statements and bytes as the "
              "server counted them for the run's session. \"Before\" is the per-customer reference (run up to "
           << kBeforeMaxCustomers << " customers); the event gap is the merge's.\n\n"
           << MeasuredTable(results) << "\n## Targets\n\nWhat this run met:\n\n"
           << TargetsReport(targets)
           << "\n## Projected at a network's round-trip time\n\nA projection, not a measurement: measured time + "
              "statements x round-trip time.\n\n"
           << ProjectionTable(results)
           << "\n## Statements by kind\n\nThe server's Com_ counters for each run's session.\n\n"
           << StatementMix(results)
           << "\n## Where the merge's time goes\n\nThe client's wait for all its statements against the whole run, "
              "and the event-processing points from the end of the bulk copy to the commit (both ends "
              "counted as points).\n\n"
           << MergeTimeTable(results)
           << "\nThe statement shapes the merge waited longest for (numbers shown as #, texts as ?), timed around "
              "each statement by the client.\n\n"
           << SlowestStatements(results);
    std::cout << "\n" << tables.str();
    if (!options.markdown.empty())
        WriteFile(options.markdown, tables.str());
    if (!options.json.empty())
        WriteFile(options.json, ResultsJson(results));

    // Decided after the tables and files are written, so a failed run leaves its figures behind
    // for study.
    if (!ok) {
        std::cerr << "\nFAILED (see above)." << std::endl;
        return 1;
    }
    std::cout << "\nAll sizes: the runs left identical targets." << std::endl;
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
        // stoi stops at the first character it cannot use: "10x" gives 10 with end at 2 while the
        // item has 3 characters, and is refused. So are 0 and negative numbers.
        if (end != item.size() || value < 1)
            throw std::invalid_argument("not a number of customers: " + item);
        sizes.push_back(value);
    }
    // Reached for an empty text, which yields no item at all. A comma at the end adds none either:
    // "1000," is the single size 1000.
    if (sizes.empty())
        throw std::invalid_argument("no sizes given");
    return sizes;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before RunInChild asks for the program's own path.
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The child modes are recognised before any option is parsed, and only with exactly two
        // database names after them. With another number of arguments they fall through and are
        // refused as unknown.
        if (args.size() == 3 && args[0] == "--run-merge")
            return RunMergeProcess(args[1], args[2], false);
        if (args.size() == 3 && args[0] == "--run-before")
            return RunMergeProcess(args[1], args[2], true);
        if (args.size() == 3 && args[0] == "--run-floor")
            return RunFloorProcess(args[1], args[2]);

        Options options;
        // Empty means that --sizes was not given, which lets it win over --large and --huge
        // wherever it stands on the command line.
        std::optional<std::vector<int>> sizes;
        bool large = false;
        bool huge = false;
        bool bareKeys = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // Takes the following argument and moves i onto it, so the loop goes on behind it: for
            // "--seed 9" it returns "9" and the next round starts after the 9. arg still refers to
            // the option itself, so the error names the right one.
            const auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size())
                    throw std::invalid_argument(arg + " needs a value");
                return args[++i];
            };
            if (arg == "--sizes")
                sizes = ParseSizes(value());
            else if (arg == "--large")
                large = true;
            else if (arg == "--huge")
                huge = true;
            else if (arg == "--bare-keys")
                bareKeys = true;
            else if (arg == "--no-before")
                options.before = false;
            else if (arg == "--seed")
                options.seed = std::stoull(value());
            else if (arg == "--markdown")
                options.markdown = value();
            else if (arg == "--json")
                options.json = value();
            else if (arg == "--keep")
                options.keep = true;
            else if (arg == "--smoke")
                options.smoke = true;
            else if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                return 0;
            } else
                throw std::invalid_argument("unknown argument " + arg);
        }
        if (large && huge)
            throw std::invalid_argument("--large and --huge are two runs: give one of them");
        // Sets its own cases, so --sizes, --large, --huge and --bare-keys have no effect here.
        // Both sizes are low enough for the reference to run as well.
        if (options.smoke) {
            // Past one batch of customers, yearly numbering, primary keys only:
            // each a path the default sizes leave out.
            options.cases = {{24, false, true}, {1200, true, false}};
        } else {
            if (!sizes && huge)
                sizes = std::vector<int>{1000000};
            else if (!sizes)
                sizes = large ? std::vector<int>{1000, 10000, 100000} : std::vector<int>{1000, 10000};
            // The braces make a list with one element; parentheses would turn bareKeys into a
            // length. With --large alone the list becomes false and true, so three sizes give six
            // cases, and with --bare-keys added they give three.
            std::vector<bool> keys{bareKeys};
            if (large && !bareKeys)
                keys = {false, true};
            for (int customers : *sizes) {
                for (bool bare : keys)
                    options.cases.push_back({customers, bare, true});
            }
        }
        return RunBenchmark(options);
    } catch (const std::invalid_argument& wrong) {
        // This handler has to stand before the one for std::exception, which would catch these
        // errors too. Wrong arguments, including text that stoull cannot read as a number, thus
        // end with code 2 and the usage, failed runs with code 1.
        std::cerr << "harvoln-bench: " << wrong.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& failure) {
        std::cerr << "harvoln-bench: " << failure.what() << std::endl;
        return 1;
    }
}
