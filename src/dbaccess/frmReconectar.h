#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dbaccess {

// What the reconnect window shows and what its buttons asked for; the reconnect loop works on this alone.
class ReconnectModel {
public:
    bool Cancelar = false;   // "Cerrar Sistema" was pressed
    bool Reintentar = false; // "Reintentar" was pressed

    QString message() const { return message_; }
    int progress() const { return progress_; }
    bool retryEnabled() const { return retryEnabled_; }
    bool shown() const { return shown_; }

    void setMessage(const QString& text);
    void setProgress(int value);
    void setRetryEnabled(bool enabled);
    void setShown(bool shown);

    // Called after every change, so a window can repaint.
    std::function<void()> changed;

private:
    void notify();
    QString message_ = QStringLiteral("Intentando reconectar con el servidor...");
    int progress_ = 0;
    bool retryEnabled_ = false;
    bool shown_ = false;
};

// The reconnect window: shows the model and turns its two buttons into the model's flags.
class frmReconectar : public QDialog {
    Q_OBJECT
public:
    explicit frmReconectar(ReconnectModel& model, QWidget* parent = nullptr);
    ~frmReconectar() override;

    QLabel* lblMensaje;
    QProgressBar* prgIntentos;
    QPushButton* CmdReintentar;
    QPushButton* cmdCancelar;

    // Copies the model onto the controls and shows or hides the window.
    void refresh();

private:
    void Form_Load();
    void CmdReintentar_Click();
    void cmdCancelar_Click();

    ReconnectModel& model_;
};

} // namespace dbaccess
