#pragma once

#include "maintenance/Lookup.h"
#include "maintenance/Widgets.h"

#include <QDialog>
#include <QList>

#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace dialogs {
class StyleService;
}

namespace maintenance {

// The shell of the two toolbar maintenance screens: an explanatory line, a frame of typed fields (each with
// a look-up kind in its Tag and a role in its DataField), a toolbar "[F5] Consutlar" / "[F2] Grabar" /
// "[Esc] Salir", and a progress strip. A window gives its field rules, look-ups, question and work.
class ToolbarScreen : public QDialog {
public:
    ~ToolbarScreen() override;

    void Form_KeyDown(int keyCode);
    void Toolbar1_ButtonClick(int index);
    void txtfields_GotFocus(int index);
    void txtfields_KeyDown(int index, int keyCode);
    void ValidaCampo(int index);
    bool ValidaTodo();
    void Consultar();
    void Grabar();

    // The field whose DataField is `dataField` (letter case ignored): its index, or -1.
    int campo(const QString& dataField) const;
    QLineEdit* field(const QString& dataField) const;
    QList<QLineEdit*> fields() const { return fields_; }
    bool running() const { return run_.running(); }

    int IndiceActual = 0;
    bool ErrorCampo = false;

    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QList<QAction*> buttons; // the three toolbar buttons, in order
    QLabel* Picture1 = nullptr;

protected:
    ToolbarScreen(runtime::Session& session, dialogs::StyleService* style, Lookup lookup, QWidget* parent);

    // Builds the shell; label and frame places differ between the windows.
    void buildShell(const QRect& label, const QRect& frame);
    QLineEdit* addField(const QString& tag, const QString& dataField, int maxLength, const QRect& place);
    // The window's load after the controls exist.
    virtual void Form_Load() = 0;
    // The rule of one field (by DataField, exactly); calls fail() when it does not hold.
    virtual void rule(QLineEdit* field, const QString& dataField) = 0;
    // The look-up of a Tag; false when the Tag has no rule.
    virtual bool lookUp(const QString& tag) = 0;
    virtual QString confirmation() = 0;
    // The work of a save after the question: the end message, or nothing when the work failed (and said so).
    virtual std::optional<QString> work() = 0;

    void fail(const QString& message);
    void progreso(double percent);
    QString consulta(const QString& search, const QString& returnedField);
    void moveFocusTo(int index);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    runtime::Session& session_;
    dialogs::StyleService* style_;

private:
    void hideScreen();

    Lookup lookup_;
    QList<QLineEdit*> fields_;
    RunState run_;
};

} // namespace maintenance
