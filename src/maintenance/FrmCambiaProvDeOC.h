#pragma once

#include "maintenance/ToolbarScreen.h"

#include <array>
#include <functional>

namespace maintenance {

// "Cambia Proveedor de una Orden de Compra": the purchase order (branch, number, letter) and the new
// supplier; the save rewrites the order's tables, and the receiving report's stock rows of the order, in
// one transaction.
class FrmCambiaProvDeOC : public ToolbarScreen {
public:
    // `connectionBootstrap` is the load's connection check (the sign-in procedure for a host; nothing in
    // tests, whose connection is open).
    FrmCambiaProvDeOC(runtime::Session& session, dialogs::StyleService* style, Lookup lookup,
                      std::function<void()> connectionBootstrap, QWidget* parent = nullptr);

    QLabel* lblDatos = nullptr;
    QLabel* lblProv = nullptr;
    std::array<QLabel*, 3> lblTitulo{}; // 0 and 2 exist

    // The row count of the order look-up: the setting as a positive whole number, else 1000.
    int topDefault() const;

protected:
    void Form_Load() override;
    void rule(QLineEdit* field, const QString& dataField) override;
    bool lookUp(const QString& tag) override;
    QString confirmation() override;
    std::optional<QString> work() override;

private:
    QString orden() const;
    QString proveedor() const;
    std::function<void()> bootstrap_;
};

} // namespace maintenance
