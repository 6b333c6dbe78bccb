/*
 * Holds a whole result in memory as rows of QVariants and gives ADO-style cursor, field and edit
 * operations over it, writing edits back through the connection's engine. Open has the connection
 * execute the source into this recordset and, once rows are loaded, keeps the source and a weak
 * reference to the connection's core, which every write needs. Field and Fields read through their
 * owning Recordset's Impl by column index. A cursor index moves over the rows and skips rows
 * flagged as deleted, with -1 as BOF and rows.size() as EOF. setValue and AddNew fill an edit
 * buffer, and Update, or any move, turns it into an INSERT or UPDATE on the single table named in
 * the source, changing the local rows only after the engine succeeds.
 */
#include "dbaccess/ado/Recordset.h"

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Engine.h"

#include <QHash>
#include <QRegularExpression>

namespace ado {

namespace {

const QString kSource = QStringLiteral("ADODB.Recordset");

// The key a column is found by: its name in lower case. Most names are ASCII, lowered here without the
// Unicode tables.
QString nameKey(const QString& name)
{
    QString key = name;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t u = key.at(i).unicode();
        // A non-ASCII character makes the whole original name go through QString::toLower, so the
        // ASCII pass is only a shortcut; 'OrderID' becomes 'orderid' without it.
        if (u >= 0x80)
            return name.toLower();
        if (u >= 'A' && u <= 'Z')
            key[i] = QChar(u + ('a' - 'A'));
    }
    return key;
}

// Whether a name's key (nameKey) is `key`, without making it.
bool hasNameKey(const QString& name, const QString& key)
{
    // Unequal lengths and non-ASCII characters defer to nameKey, so the answer always equals
    // nameKey(name) == key; the loop lowers only the ASCII letters of name, as key is already
    // lowered.
    if (name.size() != key.size())
        return nameKey(name) == key;
    const char16_t* a = QStringView(name).utf16();
    const char16_t* b = QStringView(key).utf16();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (a[i] >= 0x80 || b[i] >= 0x80)
            return nameKey(name) == key;
        if ((a[i] >= 'A' && a[i] <= 'Z' ? char16_t(a[i] + ('a' - 'A')) : a[i]) != b[i])
            return false;
    }
    return true;
}

Status closedError()
{
    return Status::fail(errnum::ObjectClosed,
                        QStringLiteral("Operation is not allowed when the object is closed."), kSource);
}

Status noCurrentRecord()
{
    return Status::fail(
        errnum::NoCurrentRecord,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                       "operation requires a current record."),
        kSource);
}

Status notUpdatable()
{
    return Status::fail(
        errnum::FeatureNotAvailable,
        QStringLiteral("Current Recordset does not support updating. This may be a limitation of "
                       "the provider, or of the selected locktype."),
        kSource);
}

Status rowNotFound()
{
    return Status::fail(
        errnum::RowNotFound,
        QStringLiteral("Row cannot be located for updating. Some values may have been changed since "
                       "it was last read."),
        kSource);
}

// Long columns are kept out of the WHERE clauses that locate a row.
bool isLongType(int type)
{
    return type == adLongVarChar || type == adLongVarWChar || type == adLongVarBinary;
}

// The one table a select reads, or empty when it reads several (joins, lists, sub-selects in FROM).
QString singleTable(const QString& sql)
{
    // Group 1 is the name after the first FROM, a dotted name whose parts are bracketed or made of
    // word characters, #, @ and $; group 2 is an optional WITH (...) hint; group 3 is the rest of
    // the text.
    static const QRegularExpression from(
        QStringLiteral("\\bfrom\\s+((?:\\[[^\\]]+\\]|[\\w#@$]+)(?:\\s*\\.\\s*(?:\\[[^\\]]+\\]|[\\w#@$]+))*)"
                       "(\\s*(?:with\\s*\\([^)]*\\))?)\\s*(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // A comma or join word at the start of the rest, optionally after one alias word, means
    // several tables: 'from Orders o join Items i' leaves 'o join Items i', which matches.
    static const QRegularExpression several(
        QStringLiteral("^(?:\\w+\\s+)?(?:,|(?:inner|left|right|full|cross|join)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(sql);
    if (!m.hasMatch())
        return {};
    static const QRegularExpression secondFrom(QStringLiteral("\\bfrom\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Any second FROM in the rest, as in a sub-select, also gives no table.
    if (several.match(m.captured(3)).hasMatch() || secondFrom.match(m.captured(3)).hasMatch())
        return {};
    // Last part of a dotted name, without brackets.
    QString name = m.captured(1);
    // 'dbo.[Order Items]' gives '[Order Items]', and then 'Order Items' once the brackets are
    // removed.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

// Oracle names go in double quotes and the others in brackets, with the closing character doubled
// inside the name, so a]b becomes [a]]b].
QString quoteName(const QString& name, detail::Flavour flavour)
{
    if (flavour == detail::Flavour::Oracle)
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

} // namespace

// State of one recordset, read directly by Field, Fields and the write helpers below.
struct Recordset::Impl {
    int cursorLocation = adUseClient;
    int cursorType = adOpenForwardOnly;
    int lockType = adLockReadOnly;
    bool open = false;
    QString source;
    // Only a weak reference: once the core is gone, setValue and AddNew report not updatable and
    // Update an invalid connection.
    std::weak_ptr<detail::Core> core;

    std::vector<Column> columns;
    // Lower-case name to the first column of that name; made at the first question by name, as most
    // recordsets are only walked by position.
    mutable QHash<QString, int> byName;
    // Whether byName has been built; reset clears both together.
    mutable bool named = false;
    // Names as callers write them, to their column: a loop asks by the same few names at every row, each
    // spelling is trimmed and lowered once. Emptied with byName.
    mutable QHash<QString, int> asked;

    // Builds the map once; among columns of equal names the first wins, as later ones are not
    // inserted.
    const QHash<QString, int>& names() const
    {
        if (!named) {
            for (int i = 0; i < int(columns.size()); ++i) {
                const QString key = nameKey(columns[i].name);
                if (!byName.contains(key))
                    byName.insert(key, i);
            }
            named = true;
        }
        return byName;
    }

    // Returns -1 for an unknown name and caches that -1 too, so a repeated miss costs one lookup.
    int column(const QString& name) const
    {
        if (const auto it = asked.constFind(name); it != asked.cend())
            return *it;
        const QString key = nameKey(name.trimmed());
        int index = -1;
        // A few columns are looked through (a schema rowset is opened to find one name in it); many get
        // their index.
        if (!named && columns.size() <= 16) {
            for (int i = 0; i < int(columns.size()) && index < 0; ++i)
                if (hasNameKey(columns[i].name, key))
                    index = i;
        } else {
            index = names().value(key, -1);
        }
        // The cache is emptied whole at 256 entries, which bounds its size when callers use many
        // different spellings.
        if (asked.size() >= 256)
            asked.clear();
        // The key is the name as asked, untrimmed, so ' ID' and 'id' are separate entries for the
        // same column.
        asked.insert(name, index);
        return index;
    }
    std::vector<QVariantList> rows;
    // Same length as rows: a deleted row stays in place, so pos and the indexes of other rows do
    // not shift.
    std::vector<bool> deleted;
    qint64 live = 0; // rows not deleted
    qint64 pos = 0;  // -1 BOF, rows.size() EOF

    // adEditInProgress while the current row is being changed, adEditAdd for a new row; buffer
    // holds the whole row being edited, and changed marks the columns that were set, which are the
    // only ones written.
    int editMode = adEditNone;
    QVariantList buffer;
    std::vector<bool> changed;

    // Update target, resolved on the first write.
    QString table;
    bool keysResolved = false;
    std::vector<int> updatable; // columns of the recordset that are columns of the table
    std::vector<int> keys;      // primary key columns among them; empty: find rows by original values
    QHash<int, QString> boundValues; // the columns whose bound values the engine converts, with the SQL

    void reset()
    {
        open = false;
        columns.clear();
        byName.clear();
        named = false;
        asked.clear();
        rows.clear();
        deleted.clear();
        live = 0;
        pos = 0;
        editMode = adEditNone;
        buffer.clear();
        changed.clear();
        table.clear();
        keysResolved = false;
        updatable.clear();
        keys.clear();
        boundValues.clear();
    }

    // The SQL placeholder for a column's value: the engine's expression for columns it converts,
    // else a plain ?.
    QString mark(int column) const { return boundValues.value(column, QStringLiteral("?")); }
    // A date or time of the program as a text every date column reads alike (year, month, day).
    QVariant bound(int column) const
    {
        const QVariant& v = buffer.at(column);
        if (!boundValues.contains(column) || v.isNull())
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-ddT00:00:00"));
        return v;
    }

    // False at BOF, at EOF and on a deleted row.
    bool hasRow() const { return pos >= 0 && pos < qint64(rows.size()) && !deleted[pos]; }

    // Replaces all state and moves the data in; the cursor starts at 0, and for an empty set live
    // is 0, so Bof and Eof are then both true.
    void load(const std::vector<Column>& cols, std::vector<QVariantList> data)
    {
        reset();
        columns = cols;
        rows = std::move(data);
        deleted.assign(rows.size(), false);
        live = qint64(rows.size());
        pos = rows.empty() ? 0 : 0; // first row, or BOF and EOF together when empty
        open = true;
    }

    // Steps from `from` in the direction of step past deleted rows, and may end outside the range,
    // at -1 (BOF) or rows.size() (EOF). With rows 0 to 3 and rows 1 and 2 deleted, nextLive(1, 1)
    // gives 3 and nextLive(2, -1) gives 0.
    qint64 nextLive(qint64 from, int step) const
    {
        qint64 p = from;
        while (p >= 0 && p < qint64(rows.size()) && deleted[p])
            p += step;
        return p;
    }
};

// Field

QString Field::Name() const
{
    return owner_->d->columns[index_].name;
}

int Field::Type() const
{
    return owner_->d->columns[index_].type;
}

qint64 Field::DefinedSize() const
{
    return owner_->d->columns[index_].definedSize;
}

int Field::Precision() const
{
    return owner_->d->columns[index_].precision;
}

int Field::NumericScale() const
{
    return owner_->d->columns[index_].scale;
}

QVariant Field::Value() const
{
    return owner_->value(index_);
}

QVariant Field::OriginalValue() const
{
    const auto& d = *owner_->d;
    // A new row has no original value, and neither does a position off the rows; otherwise this is
    // the stored row, which an edit leaves unchanged until Update.
    if (d.editMode == adEditAdd || !d.hasRow())
        return QVariant();
    return d.rows[d.pos].at(index_);
}

Status Field::setValue(const QVariant& value)
{
    // The value is set by name, so when names repeat, the first column of that name is set.
    return owner_->setValue(Name(), value);
}

// Fields

Field* Fields::Item(int index)
{
    // Out-of-range indexes give null, which also covers the -1 of an unknown name.
    return index >= 0 && index < int(items_.size()) ? &items_[index] : nullptr;
}

Field* Fields::Item(const QString& name)
{
    return Item(indexOf(name));
}

int Fields::indexOf(const QString& name) const
{
    // A Fields with no owner finds nothing.
    if (!owner_)
        return -1;
    return owner_->d->column(name);
}

// Recordset

Recordset::Recordset() : d(std::make_unique<Impl>())
{
    // Fields looks names up through this back pointer.
    fields_.owner_ = this;
}

Recordset::~Recordset() = default;

int Recordset::CursorLocation() const
{
    return d->cursorLocation;
}

void Recordset::setCursorLocation(int location)
{
    d->cursorLocation = location;
}

int Recordset::CursorType() const
{
    // An open recordset always reports a static cursor, whatever type was asked, as all its rows
    // are in memory.
    return d->open ? adOpenStatic : d->cursorType;
}

void Recordset::setCursorType(int type)
{
    d->cursorType = type;
}

int Recordset::LockType() const
{
    return d->lockType;
}

void Recordset::setLockType(int type)
{
    d->lockType = type;
}

// A negative cursorType or lockType keeps the current setting; the last argument is not used.
Status Recordset::Open(const QString& source, Connection& connection, int cursorType, int lockType, int)
{
    if (d->open)
        return Status::fail(errnum::ObjectOpen,
                            QStringLiteral("Operation is not allowed when the object is open."), kSource);
    if (cursorType >= 0)
        d->cursorType = cursorType;
    if (lockType >= 0)
        d->lockType = lockType;
    if (connection.State() != adStateOpen)
        return invalidConnection(kSource);
    // The settings are saved before Execute and restored afterwards, so any change made while
    // Execute opens this recordset does not survive.
    const int keepLock = d->lockType;
    const int keepCursor = d->cursorType;
    Status s = connection.Execute(source, nullptr, this);
    if (!s.ok()) {
        // A recordset whose source failed stays closed, whatever the batch sent before the error.
        if (d->open)
            Close();
        return s;
    }
    if (!d->open) // a statement that returns no rows: ADO opens nothing
        return {};
    d->lockType = keepLock;
    d->cursorType = keepCursor;
    // Source and core are kept only for a recordset that opened; resolveTarget and Update depend
    // on them.
    d->source = source;
    d->core = connection.core_;
    return {};
}

// Loads the given rows with no source and no core, read-only, so setValue and AddNew cannot begin
// an edit. One Field is built per column, holding only its index.
void Recordset::openDetached(const std::vector<Column>& columns, std::vector<QVariantList> rows)
{
    d->load(columns, std::move(rows));
    d->source.clear();
    d->core.reset();
    d->lockType = adLockReadOnly;
    fields_.items_.clear();
    fields_.items_.reserve(columns.size());
    for (int i = 0; i < int(columns.size()); ++i)
        fields_.items_.push_back(Field(this, i));
}

Status Recordset::Close()
{
    if (!d->open)
        return closedError();
    // Closing with an edit pending fails, whereas a move saves the edit first.
    if (d->editMode != adEditNone)
        return Status::fail(errnum::IllegalOperation,
                            QStringLiteral("Operation is not allowed in this context."), kSource);
    d->reset();
    fields_.items_.clear();
    return {};
}

ObjectState Recordset::State() const
{
    return d->open ? adStateOpen : adStateClosed;
}

QString Recordset::Source() const
{
    return d->source;
}

// An empty or fully deleted set is both BOF and EOF; a closed one is neither.
bool Recordset::Bof() const
{
    return d->open && (d->pos < 0 || d->live == 0);
}

bool Recordset::Eof() const
{
    return d->open && (d->pos >= qint64(d->rows.size()) || d->live == 0);
}

// A pending edit is saved first, and a failed save stops the move. With no live rows the cursor
// stays where it is and the call fails.
Status Recordset::MoveFirst()
{
    if (!d->open)
        return closedError();
    if (d->editMode != adEditNone) {
        Status s = Update();
        if (!s.ok())
            return s;
    }
    if (d->live == 0)
        return noCurrentRecord();
    // live above zero means nextLive stops on a row.
    d->pos = d->nextLive(0, 1);
    return {};
}

Status Recordset::MoveLast()
{
    if (!d->open)
        return closedError();
    if (d->editMode != adEditNone) {
        Status s = Update();
        if (!s.ok())
            return s;
    }
    if (d->live == 0)
        return noCurrentRecord();
    d->pos = d->nextLive(qint64(d->rows.size()) - 1, -1);
    return {};
}

Status Recordset::MoveNext()
{
    return step(+1);
}

Status Recordset::MovePrevious()
{
    return step(-1);
}

// One row on or back; a pending edit is saved first, as ADO does on any move.
Status Recordset::step(int direction)
{
    if (!d->open)
        return closedError();
    // A forward move at EOF or a backward move at BOF fails, but a move back from the first row
    // lands on -1, BOF, without an error.
    if (direction > 0 ? Eof() : Bof())
        return noCurrentRecord();
    if (d->editMode != adEditNone) {
        Status s = Update();
        if (!s.ok())
            return s;
    }
    d->pos = d->nextLive(d->pos + direction, direction);
    return {};
}

qint64 Recordset::RecordCount() const
{
    return d->open ? d->live : -1;
}

// Counts live rows up to and including pos, so the position is 1-based: with rows 0 to 3, row 1
// deleted and pos 2, it is 2. It is -1 when the set is closed or empty, -2 at BOF and -3 at EOF.
qint64 Recordset::AbsolutePosition() const
{
    if (!d->open || d->live == 0)
        return -1;
    if (d->pos < 0)
        return -2;
    if (d->pos >= qint64(d->rows.size()))
        return -3;
    qint64 n = 0;
    for (qint64 i = 0; i <= d->pos; ++i)
        n += d->deleted[i] ? 0 : 1;
    return n;
}

Fields& Recordset::Fields()
{
    return fields_;
}

QVariant Recordset::value(const QString& name) const
{
    return value(d->column(name));
}

QVariant Recordset::value(int index) const
{
    if (!d->open || index < 0 || index >= int(d->columns.size()))
        return QVariant();
    // During an edit reads come from the buffer, so a value that was set is seen before Update.
    if (d->editMode != adEditNone)
        return d->buffer.at(index);
    if (!d->hasRow())
        return QVariant();
    return d->rows[d->pos].at(index);
}

// row counts live rows only. With none deleted it indexes directly; otherwise n counts the live
// rows scanned, so with rows 0 to 3 and row 1 deleted, row 1 is stored row 2.
QVariant Recordset::valueAt(qint64 row, int index) const
{
    if (!d->open || row < 0 || row >= d->live || index < 0 || index >= int(d->columns.size()))
        return QVariant();
    if (d->live == qint64(d->rows.size()))
        return d->rows[size_t(row)].at(index);
    for (qint64 p = 0, n = -1; p < qint64(d->rows.size()); ++p)
        if (!d->deleted[p] && ++n == row)
            return d->rows[size_t(p)].at(index);
    return QVariant();
}

// The first set on a row copies the row into the buffer and starts adEditInProgress; later sets
// change the buffer only, and nothing reaches the database before Update.
Status Recordset::setValue(const QString& name, const QVariant& value)
{
    if (!d->open)
        return closedError();
    const int index = d->column(name);
    if (index < 0)
        return Status::fail(
            errnum::ItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                           "name or ordinal."),
            kSource);
    // core.expired also covers a recordset that never had a core, such as one filled by
    // openDetached.
    if (d->lockType == adLockReadOnly || d->core.expired())
        return notUpdatable();
    if (d->editMode == adEditNone) {
        if (!d->hasRow())
            return noCurrentRecord();
        d->buffer = d->rows[d->pos];
        d->changed.assign(d->columns.size(), false);
        d->editMode = adEditInProgress;
    }
    d->buffer[index] = value;
    d->changed[index] = true;
    return {};
}

int Recordset::EditMode() const
{
    return d->editMode;
}

// Any pending edit is saved first, then an all-null buffer starts. Columns left unset are not
// written, so the table's defaults apply to them.
Status Recordset::AddNew()
{
    if (!d->open)
        return closedError();
    if (d->lockType == adLockReadOnly || d->core.expired())
        return notUpdatable();
    if (d->editMode != adEditNone) {
        Status s = Update();
        if (!s.ok())
            return s;
    }
    d->buffer = QVariantList(int(d->columns.size()));
    d->changed.assign(d->columns.size(), false);
    d->editMode = adEditAdd;
    return {};
}

// Drops the buffer; the stored row was never touched, so nothing needs undoing, and the call is
// allowed with no edit pending.
Status Recordset::CancelUpdate()
{
    if (!d->open)
        return closedError();
    d->editMode = adEditNone;
    d->buffer.clear();
    d->changed.clear();
    return {};
}

namespace {

// fail gives errors without a source the connection's source and replaces the connection's error
// list with them.
struct Writer {
    detail::Core& core;
    detail::Flavour flavour;

    // Records provider errors as the connection's, as the platform does for a failed Update.
    Status fail(const QList<Error>& errors)
    {
        QList<Error> list = errors;
        for (Error& e : list) {
            if (e.Source.isEmpty())
                e.Source = core.source;
        }
        core.errors.replace(list);
        // An engine failure with no diagnostics still fails, as an unspecified error.
        return list.isEmpty()
                   ? Status::fail(errnum::Unspecified, QStringLiteral("Unspecified error"), core.source)
                   : Status(list.first());
    }
};

} // namespace

// The row of the table: by primary key (plus the original values of the changed columns, so a row
// changed underneath is not overwritten), else by all original values, one row only.
static QString whereClause(const Recordset::Impl& d, detail::Flavour flavour, bool forUpdate,
                           QVariantList* params)
{
    QStringList parts;
    // The stored row is used, not the buffer, because the table still holds these values.
    const QVariantList& original = d.rows[d.pos];
    std::vector<int> columns;
    if (!d.keys.empty()) {
        columns = d.keys;
        // For an update, changed columns outside the key are also matched on their old values,
        // except long columns.
        if (forUpdate) {
            for (int i : d.updatable) {
                if (d.changed[i] && std::find(columns.begin(), columns.end(), i) == columns.end() &&
                    !isLongType(d.columns[i].type))
                    columns.push_back(i);
            }
        }
    } else {
        // Without a complete key, every updatable column that is not long is compared.
        for (int i : d.updatable) {
            if (!isLongType(d.columns[i].type))
                columns.push_back(i);
        }
    }
    for (int i : columns) {
        const QString name = quoteName(d.columns[i].name, flavour);
        // A null original needs IS NULL, since = NULL matches no row.
        if (original.at(i).isNull()) {
            parts << name + QStringLiteral(" IS NULL");
        } else {
            parts << name + QStringLiteral(" = ?");
            // One value per ?, in the order the parts are joined, after any SET values that Update
            // already appended.
            params->append(original.at(i));
        }
    }
    // With no columns to compare, 1=1 matches every row, and a keyless write then relies on
    // updateOneRow or deleteOneRow.
    return parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" AND "));
}

// Runs on the first write of an open recordset: it finds the single table in the source, asks the
// engine for its columns, and matches them by name without regard to case. A failure leaves
// keysResolved false, so the next write tries again.
static Status resolveTarget(Recordset::Impl& d, detail::Core& core)
{
    if (d.keysResolved)
        return {};
    d.table = singleTable(d.source);
    if (d.table.isEmpty())
        return notUpdatable();
    std::vector<detail::TableColumn> tableColumns;
    QList<Error> errors;
    if (!core.engine->tableInfo(d.table, &tableColumns, &errors) || tableColumns.empty())
        return notUpdatable();
    d.updatable.clear();
    d.keys.clear();
    int keyCount = 0;
    int keysPresent = 0;
    // keyCount counts the table's key columns; the keys are used only when every one of them is in
    // the recordset, since a partial key could match several rows.
    for (const detail::TableColumn& c : tableColumns) {
        if (c.primaryKey)
            ++keyCount;
    }
    for (int i = 0; i < int(d.columns.size()); ++i) {
        // The first of equal names is the one that reaches the table.
        if (d.names().value(nameKey(d.columns[i].name)) != i)
            continue;
        for (const detail::TableColumn& c : tableColumns) {
            if (c.name.compare(d.columns[i].name, Qt::CaseInsensitive) == 0) {
                d.updatable.push_back(i);
                // Only marks other than a plain ? are stored, so mark() gives ? for all other
                // columns.
                const QString mark = core.engine->boundValue(c.declared);
                if (mark != QLatin1String("?"))
                    d.boundValues.insert(i, mark);
                if (c.primaryKey) {
                    d.keys.push_back(i);
                    ++keysPresent;
                }
            }
        }
    }
    if (keyCount == 0 || keysPresent != keyCount)
        d.keys.clear();
    if (d.updatable.empty())
        return notUpdatable();
    d.keysResolved = true;
    return {};
}

// An Update with no edit pending succeeds without touching the database. A failed Update leaves
// the edit pending.
Status Recordset::Update()
{
    if (!d->open)
        return closedError();
    if (d->editMode == adEditNone)
        return {};
    auto core = d->core.lock();
    if (!core || !core->engine)
        return invalidConnection(kSource);
    Status s = resolveTarget(*d, *core);
    if (!s.ok())
        return s;
    const detail::Flavour flavour = core->engine->flavour();
    Writer writer{*core, flavour};
    const QString table = quoteName(d->table, flavour);
    QVariantList params;

    // An insert writes only changed updatable columns, in the order of updatable, with params
    // matching marks one for one; with none changed, it inserts default values.
    if (d->editMode == adEditAdd) {
        QStringList names, marks;
        for (int i : d->updatable) {
            if (d->changed[i]) {
                names << quoteName(d->columns[i].name, flavour);
                marks << d->mark(i);
                params << d->bound(i);
            }
        }
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        detail::Outcome out = core->engine->executeBound(sql, params, core->commandTimeout);
        if (!out.ok)
            return writer.fail(out.errors);
        // The new local row is the buffer, so it holds what was set rather than what the server
        // stored, except for what is read back below.
        QVariantList row = d->buffer;
        // Read back what the server filled in (defaults, an identity or rowid key).
        if (flavour == detail::Flavour::Sqlite) {
            QStringList cols;
            for (int i : d->updatable)
                cols << quoteName(d->columns[i].name, flavour);
            detail::Outcome back = core->engine->executeBound(
                QStringLiteral("SELECT %1 FROM %2 WHERE rowid = last_insert_rowid()")
                    .arg(cols.join(QLatin1Char(',')), table),
                {}, core->commandTimeout);
            // The read-back is used only when exactly one row came back; its k-th column goes to
            // column updatable[k].
            if (back.ok && back.rows && back.rows->rows.size() == 1) {
                for (int k = 0; k < int(d->updatable.size()); ++k)
                    row[d->updatable[k]] = back.rows->rows.front().at(k);
            }
        }
        // The new row goes at the end and becomes current, whatever the order of the source.
        d->rows.push_back(row);
        d->deleted.push_back(false);
        ++d->live;
        d->pos = qint64(d->rows.size()) - 1;
        d->editMode = adEditNone;
        d->buffer.clear();
        return {};
    }

    QStringList sets;
    for (int i : d->updatable) {
        if (d->changed[i]) {
            sets << quoteName(d->columns[i].name, flavour) + QStringLiteral(" = ") + d->mark(i);
            params << d->bound(i);
        }
    }
    // With no changed updatable column, the edit ends without any statement.
    if (sets.isEmpty()) {
        d->editMode = adEditNone;
        d->buffer.clear();
        return {};
    }
    // The WHERE values follow the SET values in params, matching the order of the ? marks in the
    // statement.
    QString where = whereClause(*d, flavour, true, &params);
    // Without a complete key the engine's updateOneRow form is used, as the WHERE clause compares
    // values rather than a key.
    const QString sql =
        d->keys.empty()
            ? core->engine->updateOneRow(table, sets.join(QLatin1Char(',')), where)
            : QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where);
    detail::Outcome out = core->engine->executeBound(sql, params, core->commandTimeout);
    if (!out.ok)
        return writer.fail(out.errors);
    // Zero rows affected means no row matched the original values; this is reported as row not
    // found, and the edit stays pending.
    if (out.recordsAffected == 0)
        return rowNotFound();
    // The stored row takes the buffer only after success, so a failed Update can be retried or
    // cancelled.
    d->rows[d->pos] = d->buffer;
    d->editMode = adEditNone;
    d->buffer.clear();
    return {};
}

// Deleting a row being added only drops the buffer. Otherwise the current row is deleted in the
// table, by key or by original values, and then flagged as deleted locally. The cursor stays on
// the deleted row, so value gives nothing until a move.
Status Recordset::Delete()
{
    if (!d->open)
        return closedError();
    if (d->lockType == adLockReadOnly)
        return notUpdatable();
    if (d->editMode == adEditAdd) {
        CancelUpdate();
        return {};
    }
    if (!d->hasRow())
        return noCurrentRecord();
    auto core = d->core.lock();
    if (!core || !core->engine)
        return notUpdatable();
    Status s = resolveTarget(*d, *core);
    if (!s.ok())
        return s;
    // Any edit in progress on the row is abandoned.
    d->editMode = adEditNone;
    const detail::Flavour flavour = core->engine->flavour();
    Writer writer{*core, flavour};
    const QString table = quoteName(d->table, flavour);
    QVariantList params;
    const QString where = whereClause(*d, flavour, false, &params);
    const QString sql = d->keys.empty() ? core->engine->deleteOneRow(table, where)
                                        : QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where);
    detail::Outcome out = core->engine->executeBound(sql, params, core->commandTimeout);
    if (!out.ok)
        return writer.fail(out.errors);
    if (out.recordsAffected == 0)
        return rowNotFound();
    d->deleted[d->pos] = true;
    --d->live;
    return {};
}

} // namespace ado
