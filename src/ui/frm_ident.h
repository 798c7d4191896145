#pragma once

#include "browse/folder_snapshot.h"
#include "browse/name_order.h"
#include "tag/ident_daten.h"
#include "ui/save_dialog.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace talvino {

class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TProgressBar;
class TSaveDialog;

// The current tag: the fields of the most recent successful GetIdent.
const TIdentDaten &currentTag();

// The main window: drive box, folder list and file list for browsing,
// a progress bar and the three buttons. Its names (TFrmIdent, LstDatei,
// BtnErzeugenClick, ...) come from the program's original Windows design;
// docs/glossary.md says what each holds.
class TFrmIdent : public QWidget {
    Q_OBJECT
public:
    // Opens in startFolder when one is given and can be entered; else, as
    // without it, in the working directory. A folder that cannot be entered
    // is reported in the error box once the event loop runs.
    explicit TFrmIdent(QWidget *parent = nullptr, const std::optional<std::string> &startFolder = std::nullopt);
    ~TFrmIdent() override;

    // Reads the tag of the file at path, or of the file name in folder
    // (opened relative to the folder), into the current tag.
    void GetIdent(const std::string &path);
    void GetIdent(const std::string &folder, const std::string &name);

    // Event handlers; bound through handler(), they catch nothing.
    void LstDateiDblClick();
    void BtnErzeugenClick();
    void BtnHilfeClick();
    void BtnInfoClick();
    // Bound to the drive box and the folder list: open what was chosen.
    void openChosenVolume(int index);
    void openRequestedFolder(const QByteArray &path);

    // The export once a target is chosen: read every listed file, then
    // write the list. Public so that it can be measured without a dialog.
    void exportTo(const std::string &target, ListFormat format = ListFormat::fixedWidth);
    // The same of the folder with every folder below it, as a CSV.
    void exportTreeTo(const std::string &target);

    // The stored layout is the window's form as it was designed: every
    // control's position and size in pixels for a text height of 13 pixels,
    // the window's inside 169 by 401 pixels, its place on the screen
    // (136, 91). The window scales it to the text height of the screen.
    static constexpr int StoredTextHeight = 13;
    static constexpr QSize StoredSize{169, 401};
    // The factor the stored layout is shown at.
    double layoutScale() const { return scale_; }

private:
    void createControls();
    void createConnections();
    void createTabOrder();
    void showStartFolder(const std::optional<std::string> &folder);
    void openFolder(const std::string &folder);
    void showFolder(FolderSnapshot snapshot);
    QRect scaled(int left, int top, int width, int height) const;

    NameOrder order_;
    double scale_ = 1.0;

    TDriveComboBox *LstLaufwerk = nullptr;
    TDirectoryListBox *LstPfad = nullptr;
    TFileListBox *LstDatei = nullptr;
    TProgressBar *ScrDatei = nullptr;
    QPushButton *BtnErzeugen = nullptr;
    QPushButton *BtnHilfe = nullptr;
    TSaveDialog *DlgSpeichern = nullptr;
    QPushButton *BtnInfo = nullptr;
};

} // namespace talvino
