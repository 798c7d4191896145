#pragma once

#include <QFileDialog>

namespace talvino {

// The save dialog for the list file: Qt's own dialog, one filter for CSV
// files, default suffix "csv", a question before overwriting, and a folder
// that must exist. It proposes the file chosen last time.
class TSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget *owner);

    // Runs the dialog; the chosen full path, or empty when cancelled.
    QString Run();

    // What the dialog proposes next time: the file chosen last.
    QString LastFile() const { return lastFile_; }

    static constexpr int MaxFileNameLength = 259;  // 260 with the terminator

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString lastFile_;
};

} // namespace talvino
