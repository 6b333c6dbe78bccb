#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QDialog;

namespace dialogs {
class StyleService;
}
namespace runtime {
class Session;
}

namespace lookup {

// Shows a lookup window modally and returns once it has hidden itself. The default runs the window's own
// event loop; a test drives the window instead.
using ModalShow = std::function<void(QDialog& window)>;

// The lookup search class: the one way into the lookup windows. Its configuration (connection string,
// whether query masks are used, the mask file) is the session's `gConsultas`, which start-up fills.
//
// Use: set `CampoDevuelto` (and `Checks`, `UsaCantidades` when wanted), call ConsultaSearch, then read
// `ValorDevuelto` and, after a grid lookup, `Valores` and `Cantidades`. Every search that reached a window
// ends with `CampoDevuelto` empty, so set it before each search.
class Lib_ClsCons3 {
public:
    explicit Lib_ClsCons3(runtime::Session& session, dialogs::StyleService* style = nullptr);

    QStringList CmpsDevueltos; // public but unused: ConsultaSearch works on its argument
    // After a grid search: the returned texts; none when the operator cancelled.
    std::optional<QStringList> Valores = QStringList{};
    // After a grid search in multiple choice with quantities: each returned row's quantity.
    std::optional<QList<double>> Cantidades;
    bool Checks = false;    // the grid shows a check box per row; back to false after every grid search
    QVariant ValorDevuelto; // the chosen row's `CampoDevuelto` value; "" when cancelled
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Lets the operator pick from a lookup of `sql`, a table or view name or a complete query (any text
    // holding "SELECT"). Every other argument may be left out:
    //  - CmpsDevueltos: column names whose texts a single pick returns in `Valores`; emptied afterwards.
    //  - Clave: initial text of the grid's first search box.
    //  - CampoBusqueda: the search and order column; may be filled or replaced (the caller sees it).
    //  - Where: filter used when the table's mask has none.
    //  - SentenciaOpcional: complete query used when no mask applies, in place of the built default query.
    //  - TreeView: the tree window instead of the grid.
    // A table's mask is the first record of the mask file for it; without one the query is built from the
    // table's fields. Built queries are bounded by "TopConsArt" (1000 by default). Every search starts with
    // `ValorDevuelto` empty. A table name that is not a plain identifier runs nothing and tells the operator
    // "Nombre de tabla no valido: " and the name; a mask with one column and no CampoBusqueda only tells the
    // operator "Debe configurar la consulta para esta tabla".
    void ConsultaSearch(const QString& sql, QStringList* CmpsDevueltos = nullptr, const QString& Clave = {},
                        QString* CampoBusqueda = nullptr, const QString& Where = {},
                        const QString& SentenciaOpcional = {}, bool TreeView = false);

    void setModalShow(ModalShow show) { show_ = std::move(show); }
    // The final query of the last search that reached a window.
    const QString& lastQuery() const { return lastQuery_; }

private:
    // The final query and search column, or none when the search stops here.
    std::optional<QString> finalQuery(const QString& sql, const QString& Where,
                                      const QString& SentenciaOpcional, QString& campoBusqueda);

    void refusedTableName(const QString& name);

    runtime::Session& session_;
    dialogs::StyleService* style_;
    ModalShow show_;
    QString lastQuery_;
};

} // namespace lookup
