#pragma once

// What the code search box knows about the family's master tables: for a table name, which column
// holds the description, which the code, what extra condition applies and which table or view is
// really searched. Widget-free, so the whole table can be checked without a screen.

#include <QString>

#include <optional>

namespace codesearch {

// What a search runs on. `campoDescripcion` may name several columns separated by commas; the
// statements then show them joined with blanks.
struct SearchDefinition {
    QString tabla;
    QString campoDescripcion;
    QString campoCodigo;
    QString filtroAdicional;
};

struct CatalogueMatch {
    bool found = false;    // the name is in the catalogue
    bool calendar = false; // "FECHA": a date field with its calendar
    bool articles = false; // the article table the article switch can refuse
    bool phone = false;    // `tabla` is the phone derived table
    bool openName = false; // a name the catalogue takes by its prefix alone, checked as an identifier
    std::optional<QString> callerName; // the caller's text, rewritten
};

// Applies the first catalogue entry that matches `tb` (compared whole, without regard to case and
// without trimming) to `def`, whose `tabla` already holds `tb` trimmed. `phoneTable` is what the
// phone entry searches.
CatalogueMatch applyCatalogue(const QString& tb, const QString& phoneTable, SearchDefinition& def);

struct ClosingMatch {
    bool makesFound = false;  // the entry turns the answer to True
    bool salesperson = false; // the customer and supplier views: the salesperson restriction applies
};

// Applies the closing entry that matches `def.tabla`; `tb` is the caller's name as passed.
ClosingMatch applyClosing(const QString& tb, SearchDefinition& def);

// The query that finds the user's salesperson, and the condition it adds to the filter.
QString salespersonQuery(const QString& usuario);
QString salespersonClause(const QString& idVendedor);

// The sizes of the catalogue's tables: its entries, the names of its three families, its closing entries.
struct CatalogueTally {
    int entries = 0;
    int salesFamily = 0;
    int personnelFamily = 0;
    int stockFamily = 0;
    int closingEntries = 0;
};
CatalogueTally catalogueTally();

// A table name a statement may carry: a plain identifier, optionally in brackets.
bool isSearchableName(const QString& name);

} // namespace codesearch
