#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace dialogs {

class StyleService;

// What the logo question acts on; the runtime layer supplies these.
struct LogoQuestionActions {
    // The family's program launcher: a "shell:" command and the additional parameter.
    std::function<void(const QString& command, const QString& additionalParameter)> menuExes;
    // File name of the family's configuration program, started from the program folder.
    QString configurationProgram;
    // Writes a configuration key in group "DATOS" (value as given, no auxiliary value).
    std::function<void(const QString& key, const QString& value)> grabaCfg;
};

// "Logo Empresa": asks whether to add the company logo now.
class FrmPregunta : public QDialog {
    Q_OBJECT
public:
    FrmPregunta(LogoQuestionActions actions, StyleService* style, QWidget* parent = nullptr);

    static constexpr const char* kDoNotAskKey = "NoVolverAPreguntarLogoEmpresa";

    QString Boton;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdSi = nullptr;
    QPushButton* CmdNo = nullptr;
    QCheckBox* ChkNoPreguntar = nullptr;

    // Acts on `Boton`, stores the check box and closes the window.
    void click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    LogoQuestionActions actions_;
};

} // namespace dialogs
