#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>

class QLabel;
class QScreen;
class QTimer;

namespace platform {
class EventPump;
}

namespace dialogs {

// Which side of the screen the task bar is on.
enum class TaskbarEdge { Unknown = 0, Bottom = 1, Right = 2, Left = 3, Top = 4 };

// The task bar as the placement sees it: pixels relative to the screen's top left corner.
struct TaskbarInfo {
    bool found = false;
    bool rectRead = true;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ToastPlacement {
    TaskbarEdge edge = TaskbarEdge::Bottom;
    int offsetTwips = 0;
};

// Edge and offset from the task bar's rectangle.
ToastPlacement placementFor(const TaskbarInfo& taskbar);
// The strip a screen reserves outside its available area, taken as the task bar.
TaskbarInfo taskbarOf(const QRect& screenGeometry, const QRect& availableGeometry);
// Left and top in twips of a window of the given size; Unknown keeps `current`.
QPoint toastPosition(const ToastPlacement& placement, QSize screenTwips, QSize windowTwips, QPoint current);

// A window's geometry in twips, kept on the window between calls so that steps of a third of a pixel add up.
QRect twipsGeometryOf(const QWidget* window);
void setTwipsGeometry(QWidget* window, const QRect& twips, QPoint screenOrigin);

namespace ModNotificacion {
// Opens (closing 0) or closes a toast window in the corner beside the task bar, growing or shrinking it
// by `step` twips per pass with one event-pump pass each. A closing call deletes the window at its end.
void MostrarNotificacion(QWidget* window, int closing, int alpha, int step, int width, int height,
                         platform::EventPump* pump);
// The same on a given screen and task bar (tests, several screens).
void MostrarNotificacion(QWidget* window, int closing, int alpha, int step, int width, int height,
                         const TaskbarInfo& taskbar, const QRect& screenGeometry, platform::EventPump* pump);
} // namespace ModNotificacion

// The progress toast: three lines of text beside an animated clock.
class FrmSplashBCK : public QWidget {
    Q_OBJECT
public:
    explicit FrmSplashBCK(platform::EventPump* pump = nullptr, QWidget* parent = nullptr);

    QLabel* LblTitulo = nullptr;
    QLabel* LblEstado = nullptr;
    QLabel* LblMensaje = nullptr;
    QLabel* ImgReloj = nullptr;
    std::array<QPixmap, 4> Iml1;
    QTimer* Timer1 = nullptr;

    // Blank arguments leave their line as it is; starts the clock.
    void ActualizarDatos(const QString& titulo, const QString& estado, const QString& mensaje);
    // One tick of the clock.
    void tick();
    // The picture (1 to 4) shown last; 0 before the first tick.
    int shownPicture() const { return shown_; }

private:
    platform::EventPump* pump_;
    int counter_ = 0;
    int shown_ = 0;
};

} // namespace dialogs
