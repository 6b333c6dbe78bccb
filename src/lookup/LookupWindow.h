#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <optional>

namespace lookup {

// Twips (the windows' design unit) as pixels at the 96 dpi they were drawn at.
inline int px(double twips)
{
    return int(std::lround(twips / 15));
}
inline void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

// What the grid and the tree lookup windows share: the members the search class sets and reads, and the
// cancel, which Esc and the close box answer too. Both windows hide themselves when they are done.
class LookupWindow : public QDialog {
public:
    using QDialog::QDialog;

    QString sql;
    QString CampoDevuelto;
    // Names of the columns a single pick returns in `Valores`; null for none. Owned by the caller.
    QStringList* CmpsDevueltos = nullptr;
    bool CheckBoxes = false;
    QString gConnString; // handed over; the statement always runs on the main database
    QVariant ValorDevuelto;
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    std::optional<QStringList> Valores;
    // In multiple choice with quantities: the quantity of each returned row, aligned with `Valores`.
    std::optional<QList<double>> Cantidades;
    bool UsaCantidades = false;

    virtual void Form_Load() = 0;
    virtual void Form_Unload() = 0;
    // `ValorDevuelto` "", no `CmpsDevueltos`, no `Valores`; the window hides.
    void CmdCancelar_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace lookup
