/*
 * Builds a modeless dialog with three stacked lines and a cancel button that only records the
 * request. Clicking neither closes the window nor stops anything, so the job that owns the window
 * must poll cancelRequested; the flag is never reset.
 */
#include "platform/WaitWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

WaitWindow::WaitWindow(const QString& title, bool cancellable, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    for (auto& label : labels_) {
        label = new QLabel(this);
        label->setMinimumWidth(320);
        layout->addWidget(label);
    }
    cancel_ = new QPushButton(tr("Cancelar"), this);
    cancel_->setVisible(cancellable);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
}

void WaitWindow::setLines(const QString& line1, const QString& line2, const QString& line3)
{
    labels_[0]->setText(line1);
    labels_[1]->setText(line2);
    labels_[2]->setText(line3);
}

// The three lines joined by newlines, empty ones included.
QString WaitWindow::lines() const
{
    return labels_[0]->text() + QLatin1Char('\n') + labels_[1]->text() + QLatin1Char('\n') +
           labels_[2]->text();
}

} // namespace platform
