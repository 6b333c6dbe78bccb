/*
 * Builds and runs a modal maintenance dialog: a caption, a frame of line edits, a three-button
 * toolbar and a progress strip, with each window's rules, look-ups, question and work supplied by
 * its subclass. Keys and clicks on the toolbar end up in Form_KeyDown or Toolbar1_ButtonClick,
 * which call Consultar, Grabar or hideScreen. Focus changes update IndiceActual, which Consultar
 * acts on and which decides whether the look-up button is enabled. Grabar runs inside run_, and
 * while that run lasts, hiding, closing, another save and look-ups are all refused.
 */
#include "maintenance/ToolbarScreen.h"

#include "dialogs/WindowChrome.h"
#include "runtime/Session.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>

namespace maintenance {

namespace {

constexpr dialogs::OleColor kBlue = 0xFF0000;

QRect twips(const QRect& r)
{
    return QRect(tw(r.x()), tw(r.y()), tw(r.width()), tw(r.height()));
}

} // namespace

ToolbarScreen::ToolbarScreen(runtime::Session& session, dialogs::StyleService* style, Lookup lookup,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session), style_(style), lookup_(lookup ? std::move(lookup) : defaultLookup(session, style))
{
    setModal(true);
}

ToolbarScreen::~ToolbarScreen() = default;

void ToolbarScreen::buildShell(const QRect& label, const QRect& frame)
{
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips(label));
    Label1->setWordWrap(true);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(frame));
    Toolbar1 = new QToolBar(Frame1);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    // This first geometry only marks the corner that the toolbar is anchored to after its buttons
    // exist.
    Toolbar1->setGeometry(twips(QRect(4470, 1215, 1065, 330)));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar1->setIconSize(QSize(14, 14));
    Toolbar1->setMovable(false);
    Toolbar1->setContentsMargins(0, 0, 0, 0);
    const char* const texts[] = {"[F5] Consutlar", "[F2] Grabar", "[Esc] Salir"};
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogContentsView, QStyle::SP_DialogSaveButton,
                                            QStyle::SP_DialogCloseButton};
    for (int k = 0; k < 3; ++k) {
        QAction* a = Toolbar1->addAction(style()->standardIcon(icons[k]), QString::fromLatin1(texts[k]));
        a->setToolTip(a->text());
        // The lambda passes k + 1, so the buttons map to cases 1, 2 and 3 of Toolbar1_ButtonClick:
        // Consultar, Grabar and then hideScreen.
        connect(a, &QAction::triggered, this, [this, k] { Toolbar1_ButtonClick(k + 1); });
        // buttons[0] must stay the look-up button, because txtfields_GotFocus enables and disables
        // it by index.
        buttons << a;
    }
    // Its three buttons whole, in the corner where the drawn toolbar ends.
    const QRect drawn = Toolbar1->geometry();
    // The drawn size is kept unless the sizeHint asks for more. The right and bottom edges stay
    // fixed: a toolbar drawn 71 px wide ending at x 368 whose hint asks for 90 gets its left edge
    // at 369 - 90 = 279.
    const QSize size = drawn.size().expandedTo(Toolbar1->sizeHint());
    Toolbar1->setGeometry(drawn.right() + 1 - size.width(), drawn.bottom() + 1 - size.height(), size.width(),
                          size.height());
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twips(QRect(0, 2160, 5595, 405)));
    Picture1->setFrameShape(QFrame::Box);
    // This runs last, so the window also covers a toolbar that grew past the drawn size.
    fitWindow(this, 5595, 2565);
}

QLineEdit* ToolbarScreen::addField(const QString& tag, const QString& dataField, int maxLength,
                                   const QRect& place)
{
    auto* f = new QLineEdit(Frame1);
    // The name comes from the count before appending, so fields are named txtFields_0, txtFields_1
    // and so on, and the name matches the field's index in fields_.
    f->setObjectName(QStringLiteral("txtFields_%1").arg(fields_.size()));
    f->setGeometry(twips(place));
    f->setProperty("Tag", tag);
    f->setProperty("DataField", dataField);
    // A maxLength of zero or less leaves the QLineEdit default limit in place.
    if (maxLength > 0)
        f->setMaxLength(maxLength);
    // The filter is how focus and key events of every field reach eventFilter.
    f->installEventFilter(this);
    fields_ << f;
    return f;
}

int ToolbarScreen::campo(const QString& dataField) const
{
    // On duplicate DataFields the first one added wins.
    for (int k = 0; k < fields_.size(); ++k)
        if (fields_[k]->property("DataField").toString().compare(dataField, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

QLineEdit* ToolbarScreen::field(const QString& dataField) const
{
    const int k = campo(dataField);
    return k < 0 ? nullptr : fields_[k];
}

bool ToolbarScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Objects that are not among the fields give -1 and pass straight to the base filter.
    const int index = fields_.indexOf(qobject_cast<QLineEdit*>(watched));
    if (index >= 0) {
        if (event->type() == QEvent::FocusIn)
            txtfields_GotFocus(index);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key preview: the window's keys first.
            if (key == Qt::Key_F2 || key == Qt::Key_F5 || key == Qt::Key_Escape) {
                Form_KeyDown(key);
                // Consuming the key keeps the line edit from handling it, and it keeps a second
                // dispatch from happening through keyPressEvent.
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtfields_KeyDown(index, key);
                // Enter is consumed so it validates and moves focus, and never reaches the
                // dialog's default-button handling.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ToolbarScreen::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // This covers keys pressed while no field has focus. Escape comes here too, so it follows the
    // same running check as the toolbar.
    if (key == Qt::Key_F2 || key == Qt::Key_F5 || key == Qt::Key_Escape) {
        Form_KeyDown(key);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ToolbarScreen::Form_KeyDown(int keyCode)
{
    switch (keyCode) {
    case Qt::Key_F2:
        Grabar();
        break;
    case Qt::Key_F5:
        Consultar();
        break;
    case Qt::Key_Escape:
        hideScreen();
        break;
    default:
        break;
    }
}

void ToolbarScreen::Toolbar1_ButtonClick(int index)
{
    switch (index) {
    case 1:
        Consultar();
        break;
    case 2:
        Grabar();
        break;
    case 3:
        hideScreen();
        break;
    default:
        break;
    }
}

void ToolbarScreen::hideScreen()
{
    // Hiding is refused during a save, so Esc, the Salir button and reject do nothing until it
    // ends.
    if (run_.running())
        return;
    // Hiding ends the modal display.
    done(QDialog::Rejected);
    hide();
}

void ToolbarScreen::reject()
{
    hideScreen();
}

void ToolbarScreen::closeEvent(QCloseEvent* event)
{
    // While a run lasts, allowsClose ignores the event and the base handler is skipped.
    if (run_.allowsClose(event))
        QDialog::closeEvent(event);
}

void ToolbarScreen::txtfields_GotFocus(int index)
{
    // IndiceActual is set even for an out-of-range index. Consultar checks the range again before
    // using it.
    IndiceActual = index;
    if (index >= 0 && index < fields_.size())
        buttons[0]->setEnabled(!fields_[index]->property("Tag").toString().isEmpty());
}

void ToolbarScreen::moveFocusTo(int index)
{
    if (index < 0 || index >= fields_.size())
        return;
    fields_[index]->setFocus();
    // A window not shown gets no focus events: the state follows all the same.
    if (IndiceActual != index)
        txtfields_GotFocus(index);
}

void ToolbarScreen::txtfields_KeyDown(int index, int keyCode)
{
    if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    ValidaCampo(index);
    // The index wraps around: with 3 fields, Enter on field 2 moves to field 0. A failed rule
    // leaves focus where it is.
    if (!ErrorCampo)
        moveFocusTo((index + 1) % int(fields_.size()));
}

void ToolbarScreen::fail(const QString& message)
{
    // ValidaCampo clears ErrorCampo before each rule, so this flag shows only the latest field's
    // failure.
    ErrorCampo = true;
    session_.op().message(message, platform::style::Critical | platform::style::OkOnly,
                          QStringLiteral("Atención"), platform::OK);
}

void ToolbarScreen::ValidaCampo(int index)
{
    ErrorCampo = false;
    if (index < 0 || index >= fields_.size())
        return;
    // The rule receives the DataField exactly as stored. Only campo ignores letter case.
    rule(fields_[index], fields_[index]->property("DataField").toString());
}

bool ToolbarScreen::ValidaTodo()
{
    ErrorCampo = false;
    for (int k = 0; k < fields_.size(); ++k) {
        ValidaCampo(k);
        // Validation stops at the first failing field. Its message has already been shown by fail.
        if (ErrorCampo)
            return false;
    }
    return true;
}

QString ToolbarScreen::consulta(const QString& search, const QString& returnedField)
{
    // The result is trimmed. An empty Lookup gives an empty string.
    return lookup_ ? lookup_({search, returnedField}).trimmed() : QString();
}

void ToolbarScreen::Consultar()
{
    if (run_.running() || IndiceActual < 0 || IndiceActual >= fields_.size())
        return;
    if (!lookUp(fields_[IndiceActual]->property("Tag").toString()))
        return;
    // A successful look-up is followed by the same validation and move on that Enter gives.
    txtfields_KeyDown(IndiceActual, Qt::Key_Return);
}

void ToolbarScreen::progreso(double percent)
{
    dialogs::DibujaBarraProgreso(Picture1, percent, kBlue, QString());
}

void ToolbarScreen::Grabar()
{
    // No start buttons are passed, so the lambda disables the toolbar itself. A second F2 during
    // the run is refused by run.
    run_.run({}, [this] {
        for (QAction* a : buttons)
            a->setEnabled(false);
        // The question defaults to its second button, and only Yes leads to work.
        if (ValidaTodo() &&
            session_.op().message(confirmation(),
                                  platform::style::YesNo | platform::style::Question |
                                      platform::style::DefaultButton2,
                                  QStringLiteral("Atención"), platform::No) == platform::Yes) {
            // An empty optional means work has already reported its failure, so no end message
            // follows.
            if (const auto end = work())
                session_.op().message(*end, platform::style::Information | platform::style::OkOnly,
                                      QStringLiteral("Aviso al Usuario"), platform::OK);
        }
        Picture1->clear();
        for (QAction* a : buttons)
            a->setEnabled(true);
        // All three buttons were re-enabled just before, so this resets the look-up button to
        // match the current field's Tag.
        txtfields_GotFocus(IndiceActual);
    });
}

} // namespace maintenance
