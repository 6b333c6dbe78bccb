// The list as an eponymous virtual table, so that the catalogue views read it as rows and "WHERE id = ..."
// finds one constraint without reading the rest.

#include "dbaccess/dialect/schema/Constraints.h"

#include <sqlite3.h>

namespace dialect {

namespace {

enum ListColumn {
    LName,
    LId,
    LXtype,
    LParentObj,
    LColumnId,
    LDefinition,
    LReferenced,
    LSystemNamed,
    LColumnName,
    LParentName,
    LDisabled,
    LNotTrusted,
    LDeleteAction,
    LUpdateAction
};

struct ListTable {
    sqlite3_vtab base{};
    std::shared_ptr<ConstraintCatalogue> catalogue;
    sqlite3* h = nullptr;
};

// The cursor owns what it lists: a schema change while the result is read rebuilds the catalogue's own
// storage. A whole list is the catalogue's list as it was (shared, never changed); the few rows of one table
// or id are copies.
struct ListCursor {
    sqlite3_vtab_cursor base{};
    std::shared_ptr<const std::vector<ConstraintCatalogue::Constraint>> all;
    std::vector<ConstraintCatalogue::Constraint> some;
    const std::vector<ConstraintCatalogue::Constraint>* rows = &some;
    size_t at = 0;
};

int listConnect(sqlite3* h, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    const int rc =
        sqlite3_declare_vtab(h, "CREATE TABLE x(name TEXT, id INTEGER, xtype TEXT, parent_obj INTEGER, "
                                "column_id INTEGER, definition TEXT, referenced TEXT, system_named "
                                "INTEGER, column_name TEXT, parent_name TEXT, is_disabled INTEGER, "
                                "is_not_trusted INTEGER, delete_action INTEGER, update_action INTEGER)");
    if (rc != SQLITE_OK)
        return rc;
    auto* t = new ListTable;
    t->catalogue = *static_cast<std::shared_ptr<ConstraintCatalogue>*>(aux);
    t->h = h;
    *out = &t->base;
    return SQLITE_OK;
}

int listDisconnect(sqlite3_vtab* v)
{
    delete reinterpret_cast<ListTable*>(v);
    return SQLITE_OK;
}

int listBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1000;
    int byParent = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.iColumn == LId) {
            info->idxNum = 1;
            info->aConstraintUsage[i].argvIndex = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
        if (c.iColumn == LParentObj)
            byParent = i;
    }
    if (byParent >= 0) {
        info->idxNum = 2;
        info->aConstraintUsage[byParent].argvIndex = 1;
        info->estimatedCost = 10;
    }
    return SQLITE_OK;
}

int listOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new ListCursor)->base;
    return SQLITE_OK;
}

int listClose(sqlite3_vtab_cursor* c)
{
    delete reinterpret_cast<ListCursor*>(c);
    return SQLITE_OK;
}

int listFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<ListCursor*>(cur);
    auto* t = reinterpret_cast<ListTable*>(cur->pVtab);
    c->all.reset();
    c->some.clear();
    c->rows = &c->some;
    c->at = 0;
    const bool keyed = idxNum != 0 && argc > 0;
    if (keyed && sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return SQLITE_OK;
    const qint64 key = keyed ? sqlite3_value_int64(argv[0]) : 0;
    if (idxNum == 1) {
        if (const auto* one = t->catalogue->byId(t->h, key))
            c->some.push_back(*one);
        return SQLITE_OK;
    }
    if (idxNum == 2) {
        for (const auto* k : t->catalogue->ofTable(t->h, key))
            c->some.push_back(*k);
        return SQLITE_OK;
    }
    c->all = t->catalogue->all(t->h);
    if (c->all)
        c->rows = c->all.get();
    return SQLITE_OK;
}

int listNext(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<ListCursor*>(cur)->at;
    return SQLITE_OK;
}

int listEof(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<ListCursor*>(cur);
    return c->at >= c->rows->size();
}

int result(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    return SQLITE_OK;
}

int result(sqlite3_context* ctx, qint64 n)
{
    sqlite3_result_int64(ctx, n);
    return SQLITE_OK;
}

int listColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i)
{
    const auto* c = reinterpret_cast<ListCursor*>(cur);
    const ConstraintCatalogue::Constraint& k = (*c->rows)[c->at];
    switch (i) {
    case LName:
        return result(ctx, k.name);
    case LId:
        return result(ctx, k.id);
    case LXtype:
        return result(ctx, k.xtype);
    case LParentObj:
        return result(ctx, k.parentId);
    case LColumnId:
        return result(ctx, k.columnId);
    case LDefinition:
        if (k.definition.isEmpty())
            break;
        return result(ctx, k.definition);
    case LReferenced:
        return result(ctx, k.referenced);
    case LSystemNamed:
        return result(ctx, qint64(k.systemNamed));
    case LColumnName:
        return result(ctx, k.column);
    case LParentName:
        return result(ctx, k.parent);
    case LDisabled:
        return result(ctx, qint64(k.disabled));
    case LNotTrusted:
        return result(ctx, qint64(k.notTrusted));
    case LDeleteAction:
        return result(ctx, k.deleteAction);
    case LUpdateAction:
        return result(ctx, k.updateAction);
    }
    sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int listRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    const auto* c = reinterpret_cast<ListCursor*>(cur);
    *rowid = (*c->rows)[c->at].id;
    return SQLITE_OK;
}

const sqlite3_module kListModule = {
    0,          nullptr,  listConnect, listBestIndex, listDisconnect, listDisconnect, listOpen, listClose,
    listFilter, listNext, listEof,     listColumn,    listRowid,      nullptr,        nullptr,  nullptr,
    nullptr,    nullptr,  nullptr,     nullptr,       nullptr,        nullptr,        nullptr,  nullptr};

} // namespace

bool registerConstraintList(sqlite3* h, const std::shared_ptr<ConstraintCatalogue>& catalogue)
{
    auto* holder = new std::shared_ptr<ConstraintCatalogue>(catalogue);
    return sqlite3_create_module_v2(h, "tsql_constraint_list", &kListModule, holder, [](void* p) {
               delete static_cast<std::shared_ptr<ConstraintCatalogue>*>(p);
           }) == SQLITE_OK;
}

} // namespace dialect
