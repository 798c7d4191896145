#pragma once

#include "browse/folder_snapshot.h"
#include "browse/name_order.h"
#include "tag/ident_daten.h"

#include <QFile>
#include <QWidget>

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
const TIdentDaten &IdentDaten();

// The main window: drive box, folder list and file list for browsing,
// a progress bar and the three buttons.
class TFrmIdent : public QWidget {
    Q_OBJECT
public:
    explicit TFrmIdent(QWidget *parent = nullptr);
    ~TFrmIdent() override;

    // Reads the tag of the file at path into the current tag.
    void GetIdent(const std::string &path);

    // Event handlers; bound through Handler(), they catch nothing.
    void LstDateiDblClick();
    void BtnErzeugenClick();
    // The export as it runs once a target is chosen, for measuring it.
    void ExportTo(const QString &target) { ErzeugeListe(QFile::encodeName(target).toStdString()); }
    void BtnHilfeClick();
    void BtnInfoClick();
    void LstLaufwerkChange(int index);
    void LstPfadOpen(const QByteArray &path);

    // The window's layout is stored for a text height of 13 pixels.
    static constexpr int StoredTextHeight = 13;

private:
    void createControls();
    void createConnections();
    void setTabOrder();
    void showStartFolder();
    void OpenFolder(const std::string &folder);
    void ShowFolder(FolderSnapshot snapshot);
    QRect Scaled(int left, int top, int width, int height) const;

    // Steps after the save dialog: read every listed file, write the list.
    void ErzeugeListe(const std::string &target);

    TNameOrder order_;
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
