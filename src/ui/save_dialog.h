#pragma once

#include <QFileDialog>

namespace talvino {

// Qt's own file dialog set up for the list file: one filter for CSV files,
// default suffix "csv", a question before overwriting, a folder that must
// exist, placed centred across the screen at a third of its free height.
class TCsvFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TCsvFileDialog(QWidget *owner);

    static constexpr int MaxFileNameLength = 259;  // 260 with the terminator

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};

// The save dialog of the window. Its state is the file chosen last, which it
// proposes next time. The file dialog itself lives only while it is shown,
// so that nothing watches the folder while a list is made.
class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget *owner);

    // Runs the dialog; the chosen full path, or empty when cancelled.
    QString Run();

private:
    QWidget *owner_;
    QString lastFile_;
};

} // namespace talvino
