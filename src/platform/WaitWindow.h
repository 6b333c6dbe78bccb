#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace platform {

// A small window that stays while a long job runs; shows three lines and an optional cancel button.
class WaitWindow : public QDialog {
    Q_OBJECT
public:
    WaitWindow(const QString& title, bool cancellable, QWidget* parent = nullptr);

    void setLines(const QString& line1, const QString& line2, const QString& line3);
    QString lines() const;
    bool cancelRequested() const { return cancelRequested_; }

private:
    QLabel* labels_[3];
    QPushButton* cancel_;
    bool cancelRequested_ = false;
};

} // namespace platform
