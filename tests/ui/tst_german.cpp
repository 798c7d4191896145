#include "translation/german_translation.h"
#include "ui/save_dialog.h"

#include "fixtures.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Qt's own texts of the save dialog read German once the translation is in.
class TestGerman : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void saveDialogSpeaksGerman();
    void overwriteQuestionIsGerman();
};

void TestGerman::initTestCase()
{
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    if (!QFileInfo::exists(file))
        QSKIP(qPrintable(file + QStringLiteral(" is missing: scripts/setup.sh installs qt6-translations-l10n")));
    QVERIFY2(talvino::installGermanTranslation(*QApplication::instance()),
             "qtbase_de.qm not found: scripts/setup.sh installs qt6-translations-l10n");
}

void TestGerman::saveDialogSpeaksGerman()
{
    talvino::CsvFileDialog dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Speichern unter"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("Datei&name:"));
    const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QStringList texts;
    for (const QAbstractButton *button : buttons->buttons())
        texts << button->text().remove(u'&');
    texts.sort();
    QCOMPARE(texts, (QStringList{"Abbrechen", "Speichern"}));
}

void TestGerman::overwriteQuestionIsGerman()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(fixtures::writeFile(dir.filePath("alt.csv"), "alt"));
    talvino::CsvFileDialog dialog(nullptr);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QString question;
    QStringList answers;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        question = box->text();
        for (const QAbstractButton *button : box->buttons())
            answers << button->text().remove(u'&');
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    name->setText(QStringLiteral("alt.csv"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(!question.isEmpty());
    QVERIFY2(question.contains(QStringLiteral("existiert bereits")) && question.contains(QStringLiteral("überschrieben")),
             qPrintable(question));
    answers.sort();
    QCOMPARE(answers, (QStringList{"Ja", "Nein"}));
    QVERIFY2(dialog.isVisible(), "No keeps the dialog open");
}

QTEST_MAIN(TestGerman)
#include "tst_german.moc"
