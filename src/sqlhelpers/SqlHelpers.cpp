/*
 * Makes queries on the connection in Database, binds their arguments by position, runs them and
 * reads single values from them. Making and binding happen outside Guarded; only the later step,
 * opening, executing or reading, runs inside it, where UpgradeException adds the statement's facts
 * to a failure before it goes on. The value readers open through OpenQuery and then read the first
 * field under their own routine name. Starting, committing and rolling back go through Required,
 * which throws while Database is null.
 */
#include "SqlHelpers.h"

#include "dataaccess/Exceptions.h"
#include "dataaccess/Field.h"

#include <exception>
#include <limits>

namespace harvoln {

// Owns nothing: TData1's destructor sets it back to null if it still points at that module's
// connection.
Connection* Database = nullptr;

namespace {

const QString kAssignedPointer = QStringLiteral(
    "function MakeTempTQuery(const sql: string; const Args: array of const): TQuery; >> Assigned Pointer!");
const QString kInvalidType = QStringLiteral(
    "function TDedicatedSession.MakeTempTQuery(const sql: string; const Args: array of const): TQuery; >> INVALID "
    "TYPE!");

// The path of an object argument, also taken by the kinds that have no
// binding of their own: NULL of type ftString unless it is a field or a
// parameter to copy.
void BindObject(Param& param, const TVarRec& arg)
{
    // A type the parameter already has is kept, so a NULL goes out under that type.
    if (param.DataType() == ftUnknown)
        param.SetDataType(ftString);
    // Cleared before the argument is looked at, so an empty argument can simply return and leave
    // NULL behind.
    param.Clear();
    // What counts as empty depends on the kind: a null object, a wide character of code 0, or a
    // null pointer for the rest.
    const bool empty = arg.ValueKind() == TVarRec::vtObject     ? arg.AsObject() == nullptr
                       : arg.ValueKind() == TVarRec::vtWideChar ? arg.AsWideChar() == 0
                                                                : arg.AsPointer() == nullptr;
    if (empty)
        return;
    if (arg.ValueKind() == TVarRec::vtObject) {
        if (const auto* field = dynamic_cast<const Field*>(arg.AsObject()))
            return param.AssignField(*field);
        if (const auto* source = dynamic_cast<const Param*>(arg.AsObject()))
            return param.Assign(*source);
    }
    // Reached by a non-empty argument that is neither a Field nor a Param: the wide character 'A'
    // (65) ends here, while code 0 has already returned as NULL.
    throw Exception(kInvalidType);
}

// Picks the parameter's setter from the kind of the argument. The switch has no default, so a kind
// added to TVarRec needs its own case here or the parameter is left as it was.
void Bind(Param& param, const TVarRec& arg)
{
    switch (arg.ValueKind()) {
        case TVarRec::vtInteger:
            return param.SetAsInteger(arg.AsInteger());
        case TVarRec::vtBoolean:
            return param.SetAsBoolean(arg.AsBoolean());
        case TVarRec::vtChar:
            return param.SetAsString(QString::fromLocal8Bit(QByteArray(1, arg.AsChar())));
        case TVarRec::vtExtended:
            return param.SetAsFloat(static_cast<double>(arg.AsExtended()));
        case TVarRec::vtString:
            // Bytes of this kind are read as UTF-8; vtChar, vtPChar and vtAnsiString go through
            // the system's local encoding instead.
            return param.SetAsString(QString::fromUtf8(arg.AsBytes()));
        case TVarRec::vtPointer:
            // Only a null pointer is accepted, as the way to pass NULL; an untyped address has no
            // value that could be bound.
            if (arg.AsPointer())
                throw Exception(kAssignedPointer);
            if (param.DataType() == ftUnknown)
                param.SetDataType(ftString);
            return param.Clear();
        case TVarRec::vtPChar:
            // Read up to the first zero byte, so the text must be terminated; a null pointer gives
            // a null QString.
            return param.SetAsString(QString::fromLocal8Bit(static_cast<const char*>(arg.AsPointer())));
        case TVarRec::vtAnsiString:
            return param.SetAsString(QString::fromLocal8Bit(arg.AsBytes()));
        case TVarRec::vtCurrency:
            return param.SetAsCurrency(arg.AsCurrency());
        case TVarRec::vtVariant:
            return param.SetAsVariant(arg.AsVariant());
        case TVarRec::vtInt64: {
            // Both ends of the 32-bit range go as floating, as they always have.
            const std::int64_t value = arg.AsInt64();
            // Strict on both sides: 2147483646 is bound as an integer, 2147483647 already as a
            // double.
            if (value > std::numeric_limits<std::int32_t>::min() && value < std::numeric_limits<std::int32_t>::max())
                return param.SetAsInteger(static_cast<std::int32_t>(value));
            return param.SetAsFloat(static_cast<double>(value));
        }
        case TVarRec::vtUnicodeString:
            return param.SetAsString(arg.AsUnicodeString());
        case TVarRec::vtObject:
        case TVarRec::vtClass:
        case TVarRec::vtWideChar:
        case TVarRec::vtPWideChar:
        case TVarRec::vtInterface:
        case TVarRec::vtWideString:
            return BindObject(param, arg);
    }
}

// One making for every form: the SQL and the arguments are optional. When
// the making fails the query stays with its owner, which releases it later;
// without an owner nobody else would, so it goes at once.
QueryPtr Make(const QString* sql, const ArgList* args)
{
    QueryPtr query(new Query(Database, Database));
    try {
        if (sql)
            query->AddSQL(*sql);
        if (args) {
            // Binds only as many as both sides have: three arguments for two parameters give
            // min(2, 1) = 1, so indexes 0 and 1 are bound and the third argument is ignored.
            // Parameters without an argument stay untouched, and an empty list gives -1, so the
            // loop does not run. The SQL has to be added before this, as the parameters are
            // counted here.
            const int last = std::min(static_cast<int>(args->size()) - 1, query->ParamCount() - 1);
            for (int i = 0; i <= last; ++i)
                Bind(query->Params(i), (*args)[static_cast<std::size_t>(i)]);
        }
    } catch (...) {
        if (Database)
            (void)query.release();
        throw;
    }
    return query;
}

// Runs one step on a query; a failure is rewritten under the routine's name
// and goes on as the same failure.
template <class Step>
auto Guarded(const QString& routine, const Query& query, Step step)
{
    try {
        return step();
    } catch (...) {
        // Must run while the query is still alive, since its text and parameters are copied from
        // it. The bare throw then passes on the exception being handled, and an outer Guarded
        // leaves it alone because it is already rewritten.
        UpgradeException(routine, &query);
        throw;
    }
}

// Holds the query while it opens: on failure it is destroyed only as the exception leaves here,
// after Guarded has taken its facts.
QueryPtr Opened(QueryPtr query)
{
    Guarded(QStringLiteral("OpenQuery"), *query, [&] { query->Open(); });
    return query;
}

// The first column of the first row, or the reader's answer for no row.
template <class Read>
auto ReadFirst(const QString& routine, const QString& sql, const ArgList& args, Read read)
{
    // Opening is guarded separately, so a statement that fails to open is reported under OpenQuery
    // and only a failure while reading carries the caller's routine name. The query stays in this
    // variable because the field handed to the reader belongs to it.
    const QueryPtr query = OpenQuery(sql, args);
    return Guarded(routine, *query, [&] { return read(query->IsEmpty() ? nullptr : &query->Fields(0)); });
}

// Turns a missing connection into an exception with a message instead of a null dereference.
Connection& Required()
{
    if (!Database)
        throw Exception(QStringLiteral("Brak połączenia z bazą danych"));
    return *Database;
}

}  // namespace

QueryPtr MakeTempTQuery()
{
    return Make(nullptr, nullptr);
}

QueryPtr MakeTempTQuery(const QString& sql)
{
    return Make(&sql, nullptr);
}

QueryPtr MakeTempTQuery(const QString& sql, const ArgList& Args)
{
    return Make(&sql, &Args);
}

QueryPtr OpenQuery(const QString& sql)
{
    return Opened(MakeTempTQuery(sql));
}

QueryPtr OpenQuery(const QString& sql, const ArgList& Args)
{
    return Opened(MakeTempTQuery(sql, Args));
}

void OpenQueryKeepingNoRows(const QString& sql)
{
    QueryPtr query = MakeTempTQuery(sql);
    // Has to be set before the query is opened, as opening is what fetches the rows.
    query->SetRowsKept(0);
    // The returned pointer is dropped at once, which releases the query.
    Opened(std::move(query));
}

void ExecQuery(const QString& sql, const ArgList& Args)
{
    const QueryPtr query = MakeTempTQuery(sql, Args);
    Guarded(QStringLiteral("ExecQuery"), *query, [&] { query->ExecSQL(); });
}

QString GetAsString(const QString& sql, const ArgList& Args)
{
    return ReadFirst(QStringLiteral("GetAsString"), sql, Args,
                     [](const Field* field) { return field ? field->AsString() : QString(); });
}

std::int32_t GetAsInteger(const QString& sql, const ArgList& Args)
{
    // No row reads as 0, so a caller that must tell a missing row from a stored 0 needs
    // QueryIsEmpty.
    return ReadFirst(QStringLiteral("GetAsInteger"), sql, Args,
                     [](const Field* field) { return field ? field->AsInteger() : 0; });
}

bool QueryIsEmpty(const QString& sql, const ArgList& Args)
{
    // The temporary query lives until the end of the full expression, so it is released only after
    // IsEmpty has answered.
    return OpenQuery(sql, Args)->IsEmpty();
}

void WhileWaiting(std::function<void()> waiting)
{
    if (Database)
        Database->SetWaitingHandler(std::move(waiting));
}

void StartTransaction()
{
    Required().StartTransaction();
}

bool InTransaction()
{
    // Answers false without a connection, where the three routines that change the transaction
    // throw.
    return Database && Database->InTransaction();
}

void Commit()
{
    Required().Commit();
}

void Rollback()
{
    Required().Rollback();
}

void UpgradeException(const QString& routine, const Query* query)
{
    const std::exception_ptr inFlight = std::current_exception();
    if (!inFlight)
        return;
    try {
        // Thrown again only to find its type; catching it by reference lets Rewrite change the
        // object that the caller's own throw will pass on.
        std::rethrow_exception(inFlight);
    } catch (Exception& failure) {  // the very object in flight
        // EAbort and the classes derived from it pass unchanged, and the first rewriting wins, so
        // the innermost routine's name is kept.
        if (dynamic_cast<const EAbort*>(&failure) || failure.Rewritten())
            return;
        FailedStatement statement{Database ? Database->Name() : QString(), routine, failure.ClassName(), {}, {}};
        // Without a query the SQL and parameters stay empty, but the routine and failure class are
        // still recorded.
        if (query) {
            statement.sql = query->SQLText();
            for (int i = 0; i < query->ParamCount(); ++i) {
                const Param& param = query->Params(i);
                statement.params.push_back({param.Name(), FieldTypeName(param.DataType()), param.AsString()});
            }
        }
        failure.Rewrite(std::move(statement));
    } catch (...) {
        // Failures of other kinds carry no message to rewrite.
    }
}

}  // namespace harvoln
