#pragma once

#include "dbaccess/RegisteredConnections.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform {
struct Services;
}

namespace dbaccess {

class DB_Dll;

// What Registrar needs of the main connection.
class AccessConnection {
public:
    virtual ~AccessConnection() = default;
    // Opens the connection text and closes it again; true when it opened.
    virtual bool testOpen(const QString& connectionText) = 0;
    // The typed login on the main connection (closed first when open); true when it is open afterwards.
    virtual bool openTypedLogin(const QString& server, const QString& user, const QString& password,
                                const QString& database) = 0;
    virtual void closeMain() = 0;
};

// The main instance as the dialog's connection.
class DbDllAccessConnection : public AccessConnection {
public:
    explicit DbDllAccessConnection(DB_Dll& main) : main_(main) {}
    bool testOpen(const QString& connectionText) override;
    bool openTypedLogin(const QString& server, const QString& user, const QString& password,
                        const QString& database) override;
    void closeMain() override;

private:
    DB_Dll& main_;
};

// The connection dialog without its window: the boxes, the registered list and every action.
class AccesoModel {
public:
    enum Box { UserId, UserPassword, DbName, Servidor, Other };

    AccesoModel(platform::Services& services, AccessConnection& connection, const QString& programFolder,
                const QString& desktopFolder);

    // The boxes and the list, as the window shows them.
    QString TxtUserId = QStringLiteral(" ");
    QString TxtUserPassword;
    QString TxtDbName;
    QString TxtServidor;
    QString TxtPuerto = QStringLiteral("1433");
    int CboPlataformaDB = 0;
    QStringList lstBases;
    int lstIndex = -1;
    bool Aceptar = false;
    bool hidden = false;

    void Load();
    void llenarlist();
    // True when a line of the list file has this name.
    bool DatosBase(const QString& Nombre);
    void AsignarDatosBase();
    // Puts the box's prompt back when the box is blank; true when it did (the window then selects it).
    bool MensajeInicial(Box box);
    static QString prompt(Box box);
    QString& text(Box box);

    void Conectar();
    void Cancelar();
    void Registrar();
    void RegistrarBases();
    void CrearAccesoDirecto();
    bool ExisteBaseDeDatos(const QString& Servidor, const QString& Dbname, const QString& Usuario,
                           const QString& Password, const QString& Proveedor);

    // "SERVER / DATABASE", the name a registered connection is listed under.
    QString connectionKey() const;
    QString listFile() const { return listFile_; }
    // The command-line parameter string of the desktop shortcut.
    QString shortcutArguments() const;
    QString shortcutPath() const;
    // The maker's web site that the window shows (a setting; empty hides it).
    QString webSite() const;
    void abrirSitio();

private:
    platform::Services& services_;
    AccessConnection& connection_;
    QString programFolder_;
    QString desktopFolder_;
    QString listFile_;
    QString resolvedServer_;
    QString resolvedDatabase_;
    QString port_;
};

// The XDG desktop entry that starts target with one argument.
QString desktopEntry(const QString& name, const QString& target, const QString& argument);

// "Control de Acceso": a thin window over AccesoModel.
class frmAcceso : public QDialog {
public:
    explicit frmAcceso(AccesoModel& model, const std::function<void(QWidget*)>& styler = {},
                       QWidget* parent = nullptr);

    QLineEdit* TxtUserId;
    QLineEdit* TxtUserPassword;
    QLineEdit* TxtDbName;
    QLineEdit* TxtServidor;
    QLineEdit* TxtPuerto;
    QComboBox* CboPlataformaDB;
    QListWidget* lstBases;
    QPushButton* CmdRegistrar;
    QPushButton* CmdLineaComando;
    QPushButton* bcAceptar;
    QPushButton* bcCancelar;
    QLabel* Label8;

    // Shows what the model holds.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QGridLayout* grid);
    void buildLoginBoxes(QGridLayout* grid);
    void buildButtons(QGridLayout* grid);
    void connectButtons();
    void connectList();
    void connectBoxes();
    void pull();
    void run(const std::function<void()>& action);
    void boxChanged(AccesoModel::Box box);
    QLineEdit* edit(AccesoModel::Box box) const;

    AccesoModel& model_;
    bool refreshing_ = false;
};

// Makes frmAcceso the connection dialog of the main instance (OpenServerADODB's prompt).
void installAccessDialog(DB_Dll& main, std::function<void(QWidget*)> styler = {});

} // namespace dbaccess
