#pragma once

#include <QDialog>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolBar;

namespace platform {
class EventPump;
}

namespace dialogs {

class StyleService;

// True when a web-service address names the test service ("homo" after its first character).
bool isTestServiceUrl(const QString& url);

// "Enviando Peticion": a running log while a request goes to the electronic-invoicing service.
class frmStatusPeticionRentas : public QDialog {
    Q_OBJECT
public:
    // `wsfeUrl` reads the configuration key "WSFE_URL".
    frmStatusPeticionRentas(const std::function<QString()>& wsfeUrl, StyleService* style,
                            platform::EventPump* pump = nullptr, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* lblProgress = nullptr;
    QPlainTextEdit* txtDisplay = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblMensaje = nullptr;
    QPushButton* cmdCerrar = nullptr;
    QLabel* LblModo = nullptr;
    QTimer* Timer1 = nullptr;

    void AgregaMensaje(const QString& mensaje);
    // One tick of the dots.
    void tick();

private:
    platform::EventPump* pump_;
    qint16 dots_ = 0;
    qint16 esperaSegundos_ = 0; // nothing sets it
};

// "Recepcionando...": a passive progress window its caller fills directly.
class FrmNotificacionRecepcioon : public QDialog {
    Q_OBJECT
public:
    explicit FrmNotificacionRecepcioon(StyleService* style, QWidget* parent = nullptr);

    QLabel* LblTitulo = nullptr;
    QLabel* LblInfo = nullptr;
    QLabel* LblProgreso = nullptr;
    QProgressBar* pb = nullptr;
};

// The sales stub form: its public operations do nothing.
class FrmMvVentas : public QWidget {
    Q_OBJECT
public:
    explicit FrmMvVentas(QWidget* parent = nullptr);

    QToolBar* tbarimp = nullptr;
    std::array<QLineEdit*, 3> txtfields{};
    QTableWidget* MSFlexGrid1 = nullptr;
    QTableWidget* MSFlexGrid2 = nullptr;
    QTableWidget* MSFlexGrid3 = nullptr;
    QObject* MSComm1 = nullptr;

    void AgregoRegargo(const QVariant& cualquierimporte);
    void AnulacionCompleta(const QVariant& TC, const QVariant& Sucursal, const QVariant& Numero,
                           const QVariant& Letra);
    void ObtieneBorrador();
    void MSComm1_OnComm();
};

} // namespace dialogs
