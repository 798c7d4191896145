#pragma once

#include <QObject>

class QProgressBar;

namespace talvino {

// Holds the window's state while a list is made: the wait cursor is set and
// user input to the program is dropped; on every way out the cursor is
// restored, input that came meanwhile is discarded and the progress bar
// goes back to 0.
class ExportGuard : public QObject {
public:
    explicit ExportGuard(QProgressBar *progress);
    ~ExportGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dropQueuedInput();

    QProgressBar *progress_;
};

} // namespace talvino
