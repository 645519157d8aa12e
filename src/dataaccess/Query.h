#pragma once
// One statement: SQL text as a list of lines, the parameters it defines and,
// once opened, the whole result held in client memory.
#include "Field.h"
#include "Param.h"
#include "ParamParser.h"
#include "TObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace harvoln {

class Connection;

class Query : public TObject {
public:
    // The owner keeps the query until it is released (deleted) or the owner
    // is destroyed. Either may be null: a query without connection fails
    // when opened or executed.
    Query(Connection* owner, Connection* connection);
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Connection* GetConnection() const { return connection_; }

    // Adds one entry to the SQL list; the parameter list is rebuilt at once.
    // Parameters whose names survive keep their type and value.
    void AddSQL(const QString& entry);
    void ClearSQL();
    const QStringList& SQL() const { return sql_; }
    // Every entry followed by CR LF.
    QString SQLText() const;

    int ParamCount() const { return static_cast<int>(params_.size()); }
    Param& Params(int index);
    const Param& Params(int index) const;
    Param* FindParam(const QString& name);

    // The statement as it reaches the server: every marker replaced by its
    // value as an SQL literal. Fails on a parameter still of type ftUnknown.
    QByteArray StatementText() const;

    // How many rows Open keeps: all (negative, the default), or at most the
    // first `rows`, the others read off the connection and dropped (a read
    // made for its success alone holds nothing of a large table).
    void SetRowsKept(long long rows) { rowsKept_ = rows; }

    // Runs a statement that returns rows; the cursor stands on the first row.
    void Open();
    // Runs a statement that returns no rows.
    void ExecSQL();
    void Close();
    bool Active() const { return active_; }

    bool IsEmpty() const;
    bool Eof() const;
    void First();
    void Next();
    int RecordCount() const;
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field& Fields(int index);
    Field& FieldByName(const QString& name);  // case-insensitive; fails if missing

private:
    friend class Field;       // reads the current row's raw values
    friend class Connection;  // detaches its queries when it goes first

    // The current row's raw cp1250 value; nullptr for NULL.
    const QByteArray* RawValue(int column) const;
    // When the connection is destroyed before its queries.
    void DetachFromOwner()
    {
        owner_ = nullptr;
        connection_ = nullptr;
    }

    void RebuildParams();
    QByteArray Run(bool wantRows);

    Connection* owner_;
    Connection* connection_;
    QStringList sql_;
    ParsedSql parsed_;
    std::vector<std::unique_ptr<Param>> params_;

    long long rowsKept_ = -1;
    bool active_ = false;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::vector<std::unique_ptr<QByteArray>>> rows_;  // null entry = NULL
    int row_ = 0;
};

}  // namespace harvoln
