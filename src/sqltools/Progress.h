#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace sqltools {

// What one drawing of the progress box shows.
struct ProgressFace {
    int percent = 1;
    double fraction = 0; // share of the box the bar covers
    QString caption;     // "<text> <percent>%"
};

// The percentage and caption of one drawing: 0 shows 1 % and 100 shows 99 % unless finished.
ProgressFace progressFace(const QString& text, double value, double maximum, bool finished);

// The picture box a window names "picStatus": a caption centred over a bar (dark blue on white; the bar
// inverts the text it covers). Repaints are throttled, so a caller that reports every line stays fast.
class StatusBox : public QWidget {
    Q_OBJECT
public:
    explicit StatusBox(QWidget* parent = nullptr);

    void display(const ProgressFace& face);
    // Paints the face held back by the throttle now, if any: its timer cannot fire while a statement runs.
    void flush();
    // An empty box, at once: a run that starts must not show the last run's line.
    void clear();
    const ProgressFace& face() const { return face_; }
    // Repaints done (faces given in between are only kept).
    int immediateRepaints() const { return immediate_; }
    // Shortest time between two repaints done at once.
    static constexpr int kRepaintIntervalMs = 40;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void repaintNow();

    ProgressFace face_;
    QElapsedTimer sinceRepaint_;
    QTimer pending_; // shows the last face once the interval has passed
    int immediate_ = 0;
};

} // namespace sqltools

namespace Sorvalt {

// The picStatus box of a window, or nullptr (no window, or none of that name).
sqltools::StatusBox* CajaDe(QWidget* Formulario);

// One line of progress in the picStatus box of `Formulario`; the value and finished flag given here do not
// move the bar (the kept value is redrawn).
void MuestraAvance(int Valor, const QString& Texto, std::optional<bool> Terminado, QWidget* Formulario);
// The same with the box already looked up (runners look it up once per run).
void MuestraAvance(const QString& Texto, sqltools::StatusBox* Caja);

// Draws `Valor` of `Maximo`; -1 redraws the value kept from the last call that gave one.
void DibujaAvance(sqltools::StatusBox* Caja, double Valor, double Maximo, bool Terminado,
                  const QString& Texto);

// The kept value (empty counts as 0), for the life of the program.
double UltimoValor();

} // namespace Sorvalt
