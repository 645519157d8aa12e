/*
 * Turns SQL entries with named markers into one finished statement, runs it and walks the rows it
 * brought back. A change of the entries reparses the whole text and rebuilds params_, whose order
 * matches the indexes in parsed_.pieces. Run then closes the previous result, writes the
 * parameters as literals, takes over the rows and builds a Field per column. The fields hold no
 * values: they read through RawValue at row_, so First and Next move all of them at once. Open or
 * ExecSQL must come after the parameters have their types.
 */
#include "Query.h"

#include "Connection.h"
#include "Cp1250.h"
#include "Exceptions.h"
#include "Literal.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace harvoln {
namespace {

// Without a connection the cp1250 escaping of Literal stands in, so StatementText works on an
// unattached query too.
void AppendQuoted(QByteArray& out, const QString& text, const Connection* connection)
{
    if (connection)
        connection->AppendQuoted(out, text);
    else
        AppendTextLiteral(out, text);
}

// Appends the value of a parameter as an SQL literal. Texts are always
// quoted and escaped: no value can change the statement around it.
void AppendLiteral(QByteArray& out, const Param& param, const Connection* connection)
{
    // Checked ahead of NULL, so an untyped parameter fails even when it has no value.
    if (param.DataType() == ftUnknown)
        throw Exception(QStringLiteral("Parametr %1 nie ma określonego typu danych").arg(param.Name()));
    const QVariant& value = param.Value();
    if (value.isNull()) {
        out += "NULL";
        return;
    }
    if (param.DataType() == ftCurrency) {
        out += CurrencyText(Currency{value.toLongLong()}).toLatin1();
        return;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            out += value.toBool() ? '1' : '0';
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
            AppendIntegerLiteral(out, value.toLongLong());
            return;
        case QMetaType::ULongLong:
            out += QByteArray::number(value.toULongLong());
            return;
        case QMetaType::Double: {
            const double number = value.toDouble();
            // Infinity and NaN have no SQL number form; FloatText would write them as the bare
            // words inf and nan.
            if (!std::isfinite(number))
                throw Exception(QStringLiteral("Parametr %1: wartość %2 nie jest liczbą skończoną")
                                    .arg(param.Name(), FloatText(number)));
            out += FloatText(number).toLatin1();
            return;
        }
        case QMetaType::QByteArray:
            // Two hex digits per byte leave nothing to escape: bytes 01 FF become X'01ff'.
            out += "X'" + value.toByteArray().toHex() + "'";
            return;
        case QMetaType::QString: {
            // A decimal read from a field goes back as the same exact number.
            // Anchored to the whole text: "$" would also match before a final
            // line break and let "12\n" in unquoted.
            static const QRegularExpression decimal(
                QRegularExpression::anchoredPattern(QStringLiteral("-?\\d+(\\.\\d+)?")));
            const QString text = value.toString();
            // With type ftFMTBcd, 12.50 goes out bare while 1e5 is quoted; an ftString 12 is
            // quoted as well.
            if ((param.DataType() == ftFMTBcd || param.DataType() == ftBCD) && decimal.match(text).hasMatch())
                out += text.toLatin1();
            else
                AppendQuoted(out, text, connection);
            return;
        }
        default:  // dates and times
            AppendQuoted(out, param.AsString(), connection);
            return;
    }
}

}  // namespace

Query::Query(Connection* owner, Connection* connection) : owner_(owner), connection_(connection)
{
    if (owner_)
        owner_->Adopt(this);
}

Query::~Query()
{
    // owner_ is null here if the connection went first and detached the query.
    if (owner_)
        owner_->Release(this);
}

void Query::AddSQL(const QString& entry)
{
    sql_.append(entry);
    // A quote or comment may run across entries, so the joined text is parsed afresh and not the
    // new entry alone.
    RebuildParams();
}

void Query::ClearSQL()
{
    sql_.clear();
    RebuildParams();
}

QString Query::SQLText() const
{
    QString text;
    for (const QString& entry : sql_)
        text += entry + QStringLiteral("\r\n");
    return text;
}

void Query::RebuildParams()
{
    parsed_ = ParseSqlParams(SQLText());
    // Surviving names keep their parameters; looked up by hash, since a
    // statement may carry thousands of them.
    QHash<QString, std::size_t> oldByName;
    for (std::size_t i = 0; i < params_.size(); ++i)
        oldByName.insert(params_[i]->Name().toCaseFolded(), i);
    std::vector<std::unique_ptr<Param>> params;
    params.reserve(static_cast<std::size_t>(parsed_.paramNames.size()));
    for (const QString& name : parsed_.paramNames) {
        std::unique_ptr<Param> param;
        const auto old = oldByName.constFind(name.toCaseFolded());
        // Moving empties the old slot. Names in parsed_ are distinct after the same case folding,
        // so no slot is taken twice.
        if (old != oldByName.constEnd())
            param = std::move(params_[*old]);
        params.push_back(param ? std::move(param) : std::make_unique<Param>(name));
    }
    // Parameters whose names are gone die here, and references to them with them; survivors keep
    // their address.
    params_ = std::move(params);
}

Param& Query::Params(int index)
{
    return const_cast<Param&>(std::as_const(*this).Params(index));
}

const Param& Query::Params(int index) const
{
    if (index < 0 || index >= ParamCount())
        throw Exception(
            QStringLiteral("Indeks parametru %1 poza zakresem (parametrów: %2)").arg(index).arg(ParamCount()));
    return *params_[static_cast<std::size_t>(index)];
}

Param* Query::FindParam(const QString& name)
{
    for (auto& param : params_)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

QByteArray Query::StatementText() const
{
    QByteArray statement;
    for (const SqlPiece& piece : parsed_.pieces) {
        if (piece.paramIndex < 0)
            AppendCp1250(statement, parsed_.Text(piece));
        else
            AppendLiteral(statement, *params_[static_cast<std::size_t>(piece.paramIndex)], connection_);
    }
    return statement;
}

QByteArray Query::Run(bool wantRows)
{
    if (!connection_)
        throw Exception(QStringLiteral("Zapytanie nie ma połączenia z bazą danych"));
    // Closed before the statement is built, so a failure further down leaves no old rows to be
    // read.
    Close();
    const QByteArray statement = StatementText();
    std::unique_ptr<StatementResult> result = connection_->Execute(statement, wantRows, rowsKept_);
    // Without a result the query stays inactive, with no fields or rows.
    if (result) {
        for (int column = 0; column < result->columnNames.size(); ++column)
            fields_.push_back(std::make_unique<Field>(
                this, column, result->columnNames[column],
                FieldTypeOf(result->columnTypes[column], result->columnFlags[column], result->columnCharsets[column])));
        rows_ = std::move(result->rows);
        active_ = true;
    }
    return statement;
}

void Query::Open()
{
    Run(true);
}

void Query::ExecSQL()
{
    Run(false);
}

void Query::Close()
{
    // Invalidates references from Fields and FieldByName; SQL and parameters stay, so the query
    // can be run again.
    active_ = false;
    fields_.clear();
    rows_.clear();
    row_ = 0;
}

bool Query::IsEmpty() const
{
    return rows_.empty();
}

bool Query::Eof() const
{
    // Without rows this is true at once, since row_ is 0.
    return static_cast<std::size_t>(row_) >= rows_.size();
}

void Query::First()
{
    row_ = 0;
}

void Query::Next()
{
    // Stops one past the last row: with 3 rows, row_ ends at 3.
    if (!Eof())
        ++row_;
}

int Query::RecordCount() const
{
    return static_cast<int>(rows_.size());
}

Field& Query::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw Exception(QStringLiteral("Indeks pola %1 poza zakresem (pól: %2)").arg(index).arg(FieldCount()));
    return *fields_[static_cast<std::size_t>(index)];
}

Field& Query::FieldByName(const QString& name)
{
    for (auto& field : fields_)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return *field;
    throw Exception(QStringLiteral("Brak pola %1").arg(name));
}

const QByteArray* Query::RawValue(int column) const
{
    // A closed query or a cursor past the end reads like NULL, not as an error.
    if (!active_ || Eof() || column < 0 || column >= FieldCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column)].get();
}

}  // namespace harvoln
