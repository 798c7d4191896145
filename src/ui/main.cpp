#include "talvino_config.h"
#include "translation/german_translation.h"
#include "ui/frm_ident.h"
#include "ui/talvino_application.h"

int main(int argc, char **argv)
{
    talvino::TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("TALVINO"));
    application.setApplicationName(QStringLiteral("talvino-mp3"));
    application.setApplicationVersion(QStringLiteral(TALVINO_VERSION));
    application.setDesktopFileName(QStringLiteral("talvino"));
    // Qt's own dialogs and menus speak German, as the window does.
    talvino::InstallGermanTranslation(application);

    talvino::TFrmIdent FrmIdent;
    application.SetMainForm(&FrmIdent);
    FrmIdent.show();
    // Take the keyboard at once, also where no window manager hands it over.
    FrmIdent.activateWindow();
    return application.exec();
}
