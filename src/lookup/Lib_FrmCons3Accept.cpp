#include "lookup/Lib_FrmCons3.h"

#include "dbaccess/SqlLiterals.h"
#include "lookup/Lib_FrmCons3Shared.h"
#include "lookup/LookupPrograms.h"
#include "runtime/Launcher.h"
#include "runtime/Session.h"

#include <QComboBox>
#include <QTreeWidget>

// The grid lookup's answer (accepting) and its commands Nuevo, Configurar, Marcar and Nueva Busqueda.

namespace lookup {

using grid::marked;
using grid::setMarked;

void Lib_FrmCons3::CmdAceptar_Click()
{
    if (!Valores)
        Valores = QStringList{};
    if (CheckBoxes) {
        if (CampoDevuelto.isEmpty() && ListView1->columnCount() > 0)
            CampoDevuelto = ListView1->headerItem()->text(0);
        const int column = IndiceColumna(CampoDevuelto);
        const int quantity = UsaCantidades ? quantityColumn() : 0;
        if (UsaCantidades && !Cantidades)
            Cantidades = QList<double>{};
        const int rows = ListView1->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (!marked(item, true))
                continue;
            Valores->append(cellText(item, column));
            if (UsaCantidades)
                Cantidades->append(dbaccess::sql::leadingNumber(cellText(item, quantity)));
        }
        hide();
        return;
    }
    QTreeWidgetItem* item = selectedRow();
    if (!item) {
        hide();
        return;
    }
    if (CmpsDevueltos)
        for (const QString& name : *CmpsDevueltos)
            Valores->append(cellText(item, IndiceColumna(name)));
    if (!CampoDevuelto.trimmed().isEmpty())
        ValorDevuelto = cellText(item, IndiceColumna(CampoDevuelto));
    hide();
}

void Lib_FrmCons3::CmdNuevo_Click()
{
    const NewRecordProgram target = newRecordProgram(session_.settings(), TablaConsulta);
    QString command = QStringLiteral("SHELL:") + target.program;
    QString parameter = target.parameter;
    int result = 0;
    ModGlobal::MenuExes(session_, command, parameter, result);
}

void Lib_FrmCons3::CmdConfigurar_Click()
{
    QString command = QStringLiteral("SHELL:CfgConsBQ");
    QString parameter = QLatin1Char('*') + TablaConsulta;
    int result = 0;
    ModGlobal::MenuExes(session_, command, parameter, result);
}

void Lib_FrmCons3::CmdTodos_Click()
{
    const int rows = ListView1->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        setMarked(item, CheckBoxes, !marked(item, CheckBoxes));
    }
}

void Lib_FrmCons3::CmdNueva_Click()
{
    sql = SqlOriginal;
    filtersAdded_ = 0;
    Form_Load();
    CmbSearch[0]->setFocus();
}

} // namespace lookup
