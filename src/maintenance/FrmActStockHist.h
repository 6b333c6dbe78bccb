#pragma once

#include "maintenance/ToolbarScreen.h"

namespace maintenance {

// "Actulización de Stock Histórico": gives every stock movement of an article the chosen unit (only those
// recorded with the previous unit, when one is given), one row at a time.
class FrmActStockHist : public ToolbarScreen {
public:
    FrmActStockHist(runtime::Session& session, dialogs::StyleService* style, Lookup lookup,
                    QWidget* parent = nullptr);

    QLabel* lblArt = nullptr;
    QLabel* lblUD = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

protected:
    void Form_Load() override;
    void rule(QLineEdit* field, const QString& dataField) override;
    bool lookUp(const QString& tag) override;
    QString confirmation() override;
    std::optional<QString> work() override;

private:
    QString articulo() const;
    QString unidad() const;
};

} // namespace maintenance
