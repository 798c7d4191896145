#pragma once

#include "listfile/rows/list_format.h"
#include "ui/shown_path.h"

#include <QFileDialog>

#include <functional>
#include <optional>
#include <string>

namespace talvino {

// Qt's own file dialog set up for the list file: three filters for CSV
// files, one for each ListFormat in its order, the fixed-width list first
// and chosen, then the CSV of the folder with its subfolders, default suffix "csv", a question before overwriting, a folder that must
// exist, placed centred across the screen at a third of its free height;
// sizes and dates in German whatever the system's language.
// A target that the check refuses is named in a warning and the dialog
// stays open.
class CsvFileDialog : public QFileDialog {
    Q_OBJECT
public:
    using TargetCheck = std::function<void(const std::string &path)>;

    // An empty startFolder leaves the start to Qt (the working directory).
    CsvFileDialog(QWidget *owner, TargetCheck check = {}, const QString &startFolder = {});

    // The accepted file as the bytes of its path: the names of existing
    // folders and files exactly as stored, also where they are not UTF-8;
    // empty until the dialog is accepted.
    std::string selectedPath() const { return accepted_; }

    // The file type whose filter is chosen.
    ListFormat selectedType() const;
    // Whether the chosen file type lists the subfolders too.
    bool selectedSubfolders() const;

    // The remembered path, whose bytes are kept when it is chosen again.
    void setRememberedPath(const std::string &path);

    // The folder the dialog was started in, when it is shown by another
    // name: paths chosen in it are turned into its own. Must outlive it.
    void setShownFolder(const DialogFolder *folder) { shownFolder_ = folder; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Makes each column of the file view as wide as its header and the rows
    // on show need; never narrower than it is.
    void widenColumns();
    // Adds to the file view the entries of folder that Qt read and lost.
    void addLostEntries(const QString &folder);
    // Where even its least size is larger than the screen on holds, all of
    // it shrinks, text and pictures, until it fits.
    void shrinkToFit(const QScreen *on);

    TargetCheck check_;
    const DialogFolder *shownFolder_ = nullptr;
    std::string remembered_;
    std::string accepted_;
};

// The save dialog of the window. Its state is the file chosen last, which it
// proposes next time. The file dialog itself lives only while it is shown,
// so that nothing watches the folder while a list is made.
class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget *owner);

    // Checks a chosen target before the dialog closes; throws to refuse it.
    void setTargetCheck(CsvFileDialog::TargetCheck check) { check_ = std::move(check); }

    // Runs the dialog, started in the folder of the file chosen last, else
    // in windowFolder; the chosen full path as bytes, nothing when cancelled.
    std::optional<std::string> run(const std::string &windowFolder);

    // The file type chosen in the dialog's last run. Not remembered: every
    // run starts with the first.
    ListFormat chosenType() const { return chosenType_; }
    // Whether it lists the folder with its subfolders; as little remembered.
    bool chosenSubfolders() const { return chosenSubfolders_; }

    // Folders with more entries than this are not where the dialog starts:
    // its file view would read every one of them.
    static constexpr std::size_t MaxStartFolderEntries = 10000;

private:
    QWidget *owner_;
    CsvFileDialog::TargetCheck check_;
    std::string lastFile_;
    ListFormat chosenType_ = ListFormat::fixedWidth;
    bool chosenSubfolders_ = false;
};

} // namespace talvino
