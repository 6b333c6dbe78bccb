#pragma once

#include "lookup/Lib_ClsCons3.h"

#include <QDialog>
#include <QString>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lookup {

// The input box window: a header with a picture and the prompt, one answer line, "&Aceptar" and
// "&Cancelar". Centred and themed when made.
class FrmInputBox : public QDialog {
public:
    explicit FrmInputBox(dialogs::StyleService* style, QWidget* parent = nullptr);

    bool pAcepto = false;

    QFrame* FrmEncabezado = nullptr;
    QLabel* ImgPrincipal = nullptr;
    QLabel* lblDescripcion = nullptr;
    QLineEdit* txtfields = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    // The hidden picture sources.
    QLabel* imgLibro = nullptr;
    QLabel* Imgusuarios = nullptr;
    QLabel* ImBQS = nullptr;
    QLabel* ImgCandado = nullptr;
    QLabel* ImgCortaplumas = nullptr;
    QLabel* ImgConfiguracion = nullptr;

    void Form_Load(dialogs::StyleService* style);
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    // The picture source a picture number selects (ImBQS for any number outside 1 to 6).
    QLabel* pictureSource(int icono) const;
};

// Asks the operator for one line of text. Each Abrir opens a new window with the stored values.
class clsInputBox {
public:
    explicit clsInputBox(dialogs::StyleService* style = nullptr);

    // The answer as typed when accepted; "" when cancelled or closed.
    QString Abrir();

    qint32 Icono() const { return icono_; }
    // Values outside -32768..32767 are refused (false) and the stored number stays.
    bool setIcono(qint32 QueIcono);
    bool Multiline() const { return multiline_; }
    void setMultiline(bool EsMultiline) { multiline_ = EsMultiline; }
    QString Titulo() const { return titulo_; }
    void setTitulo(const QString& QueTitulo) { titulo_ = QueTitulo; }
    QString PassWordChar() const { return passwordChar_; }
    void setPassWordChar(const QString& QuePassword) { passwordChar_ = QuePassword; }
    QString TextoDetalle() const { return textoDetalle_; }
    void setTextoDetalle(const QString& QueTextoDetalle) { textoDetalle_ = QueTextoDetalle; }
    QString RespuestaDefault() const { return respuestaDefault_; }
    void setRespuestaDefault(const QString& QueRespuestaDefault) { respuestaDefault_ = QueRespuestaDefault; }

    void setModalShow(ModalShow show) { show_ = std::move(show); }

private:
    dialogs::StyleService* style_;
    ModalShow show_;
    qint16 icono_ = 0;
    bool multiline_ = false; // not used: the answer is always one line
    QString titulo_;
    QString textoDetalle_;
    QString passwordChar_;
    QString respuestaDefault_;
};

} // namespace lookup
