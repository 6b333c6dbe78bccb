#pragma once

#include "lookup/LookupWindow.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dialogs {
class StyleService;
}
namespace runtime {
class Session;
}

namespace lookup {

// "Consulta...": the tree lookup of code tables whose codes nest by prefix (families, positions, cost
// centres, accounts). The caller sets `sql`, `CampoDevuelto` and optionally `CheckBoxes`, runs Form_Load,
// shows the window modally and reads `ValorDevuelto` (single mode) or `Valores` (check-box mode) once it has
// hidden itself. The close box cancels.
class Lib_FrmCons3Tree : public LookupWindow {
public:
    Lib_FrmCons3Tree(runtime::Session& session, dialogs::StyleService* style, QWidget* parent = nullptr);
    ~Lib_FrmCons3Tree() override;

    QWidget* picFields = nullptr;
    QComboBox* CmbSearch = nullptr;
    QTreeWidget* TreeV = nullptr;
    QWidget* Frame1 = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QPushButton* CmdNueva = nullptr;

    void Form_Load() override;
    void ArmarTreeVFamilias();
    void CmbSearch_Change();
    void CmbSearch_KeyDown(int keyCode);
    void TreeV_NodeCheck(QTreeWidgetItem* node);
    void CmdAceptar_Click();
    void CmdNueva_Click();
    void Form_Unload() override;

    // The nodes in the order they were added (the root first).
    const QList<QTreeWidgetItem*>& nodes() const { return nodes_; }
    QTreeWidgetItem* node(const QString& key) const;
    static QString codeOf(const QTreeWidgetItem* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ArmarTreeVAutomatico();
    bool familiesMode() const;
    // Runs the query and builds the tree; `families` chooses the parent rule.
    void build(bool families);
    void applyTheme();
    // The value of CampoDevuelto in the row of `table` whose `column` equals the code; none when not found.
    std::optional<QVariant> lookupValue(const QString& table, const QString& column, const QString& code);

    runtime::Session& session_;
    dialogs::StyleService* style_;
    QList<QTreeWidgetItem*> nodes_;
    // F5 conditions of the families tree, which builds its own query.
    QStringList familyFilters_;
    int filtersAdded_ = 0;
    bool ticking_ = false;
};

} // namespace lookup
