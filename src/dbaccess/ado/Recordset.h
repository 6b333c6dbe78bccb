#pragma once

#include "dbaccess/ado/Errors.h"
#include "dbaccess/ado/Types.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace ado {

class Connection;
class Recordset;

// One column of a recordset: its description and the value in the current row.
class Field {
public:
    QString Name() const;
    int Type() const; // ADO DataType number
    qint64 DefinedSize() const;
    int Precision() const;
    int NumericScale() const;
    QVariant Value() const; // null QVariant for a null (and when there is no current row)
    QVariant OriginalValue() const;
    Status setValue(const QVariant& value);

private:
    friend class Recordset;
    Field(Recordset* owner, int index) : owner_(owner), index_(index) {}
    Recordset* owner_;
    int index_;
};

class Fields {
public:
    int Count() const { return int(items_.size()); }
    Field* Item(int index);           // nullptr when out of range
    Field* Item(const QString& name); // case-insensitive; the first of equal names; nullptr if absent
    int indexOf(const QString& name) const;

private:
    friend class Recordset;
    std::vector<Field> items_;
    const Recordset* owner_ = nullptr;
};

// A client-side recordset: every row is read into memory when it opens. Updatable (lock type other than
// read-only) when its source selects from one table; changes are written at once by bound statements
// that find the row by primary key, or else by its original values.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    int CursorLocation() const;
    void setCursorLocation(int location); // any value: the cursor is always a client one
    int CursorType() const;
    void setCursorType(int type);
    int LockType() const;
    void setLockType(int type);

    // cursorType / lockType of -1 keep the recordset's properties.
    Status Open(const QString& source, Connection& connection, int cursorType = -1, int lockType = -1,
                int options = -1);
    // Refused with 3219 while an edit is pending (as the platform does).
    Status Close();
    ObjectState State() const;
    QString Source() const;

    bool Bof() const;
    bool Eof() const;
    Status MoveFirst();
    Status MoveLast();
    Status MoveNext();
    Status MovePrevious();
    qint64 RecordCount() const;      // -1 while closed
    qint64 AbsolutePosition() const; // 1-based; -1 at BOF, -3 at EOF (ADO's values)

    ado::Fields& Fields();
    QVariant value(const QString& name) const; // null when the field is missing or there is no row
    QVariant value(int index) const;
    // The value in the row'th row (0-based, deleted rows not counted) without moving the cursor; null when
    // there is no such row or column. A grid reads the cells it shows this way.
    QVariant valueAt(qint64 row, int index) const;
    Status setValue(const QString& name, const QVariant& value);

    int EditMode() const;
    Status AddNew();
    Status Update();
    Status CancelUpdate();
    Status Delete();

    // Infrastructure: fill a closed recordset with rows built elsewhere (schema rowsets).
    struct Column {
        QString name;
        int type = adVarWChar;
        qint64 definedSize = 0;
        int precision = 0;
        int scale = 0;
    };
    void openDetached(const std::vector<Column>& columns, std::vector<QVariantList> rows);

    struct Impl;

private:
    Status step(int direction);

    friend class Field;
    friend class Fields;
    friend class Connection;
    std::unique_ptr<Impl> d;
    ado::Fields fields_;
};

} // namespace ado
