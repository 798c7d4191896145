/*
 * Opens the save dialog against temporary folders and compares the German texts it shows: title,
 * buttons, overwrite question, and the sizes, types and dates in its file list. The translation is
 * installed once on the application object and shared by the tests that follow, so it has to be in
 * place before a dialog is built. Each test makes its own dialog, and those that need files make
 * their own folder. Whatever the dialog fills in later is polled with the QTRY macros instead of
 * being read at once.
 */
#include "translation/german_translation.h"
#include "ui/save_dialog.h"

#include "fixtures.h"
#include "modal_widget.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// Qt's own texts of the save dialog read German once the translation is in.
class TestGerman : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name before the others; a skip or failure here keeps the test
    // functions from running.
    void initTestCase();
    void saveDialogSpeaksGerman();
    void overwriteQuestionIsGerman();
    void sizesAndDatesAreGerman();
};

void TestGerman::initTestCase()
{
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    // A missing catalogue skips the tests, while one that is there but cannot be installed fails
    // them below.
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
    // The ampersand marks the shortcut letter and is part of the label's text, so it is compared
    // here, whereas the button texts are stripped of it.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("Datei&name:"));
    const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QStringList texts;
    for (const QAbstractButton *button : buttons->buttons())
        texts << button->text().remove(u'&');
    // Button order follows the platform's style, so sorting makes the comparison independent of
    // it.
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
    // The watch must exist before Return is pressed: a modal box may run its own event loop, and
    // then the key click does not return until the box is answered. The strings it fills by
    // reference are declared earlier and so outlive it.
    const ModalWatch<QMessageBox> watch([&](QMessageBox *box) {
        question = box->text();
        for (const QAbstractButton *button : box->buttons())
            answers << button->text().remove(u'&');
        // The texts are copied before this click closes the box. No is found by its standard
        // button, not by its label, so this works in any language.
        box->button(QMessageBox::No)->click();
    });
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    name->setText(QStringLiteral("alt.csv"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(!question.isEmpty());
    QVERIFY2(question.contains(QStringLiteral("existiert bereits"))
                     && question.contains(QStringLiteral("überschrieben")),
             qPrintable(question));
    answers.sort();
    QCOMPARE(answers, (QStringList{"Ja", "Nein"}));
    QVERIFY2(dialog.isVisible(), "No keeps the dialog open");
}

void TestGerman::sizesAndDatesAreGerman()
{
    // Whatever the system's language (C.UTF-8 on a build machine).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(fixtures::writeFile(dir.filePath("lied.csv"), QByteArray(688, 'x')));
    QFile large(dir.filePath("gross.csv"));
    // 1048000 / 1024 = 1023.4375, just short of 1 MiB, so the size stays in KiB and shows both the
    // German thousands point and the decimal comma.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(1048000));
    large.close();
    QVERIFY(QDir(dir.path()).mkdir("Ordner"));
    QFile file(dir.filePath("lied.csv"));
    // Setting a file time needs an open file; ReadWrite does not truncate, so the 688 bytes
    // remain.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2025, 12, 15), QTime(14, 2)), QFileDevice::FileModificationTime));
    file.close();

    talvino::CsvFileDialog dialog(nullptr);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    const QAbstractItemModel *model = view->model();
    QTRY_COMPARE(model->rowCount(view->rootIndex()), 3);
    QMap<QString, QStringList> rows;
    // Rows can appear before their details are loaded, so each poll rebuilds the whole map, keyed
    // by file name, until the date is there. value(3) yields an empty string for a missing row or
    // cell, which just means another try.
    QTRY_VERIFY([&]() {
        rows.clear();
        for (int row = 0; row < 3; ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                cells << model->index(row, column, view->rootIndex()).data().toString();
            rows.insert(cells.first(), cells);
        }
        return rows.value("lied.csv").value(3) == QStringLiteral("15.12.25 14:02");
    }());
    QCOMPARE(rows.value("lied.csv").value(1), QStringLiteral("688 Bytes"));
    QCOMPARE(rows.value("gross.csv").value(1), QStringLiteral("1.023,44 KiB"));
    QCOMPARE(rows.value("Ordner").value(1), QString());
    QCOMPARE(rows.value("lied.csv").value(2), QStringLiteral("CSV-Dokument"));

    // Nothing is cut: each column takes its header and its texts, once the
    // folder is read.
    QHeaderView *header = view->header();
    // Item views pad text by the focus frame margin plus one pixel on either side; with a style
    // margin of 2 that adds 6 pixels to the text width.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // Returns the first header or cell text that does not fit, so a failure names it, and an empty
    // string when everything fits. Column 0, the name, is not checked.
    const auto cut = [&]() {
        for (int column = 1; column < header->count(); ++column) {
            if (header->sectionSize(column) < header->sectionSizeHint(column))
                return model->headerData(column, Qt::Horizontal).toString();
            for (const QStringList &cells : rows)
                if (header->sectionSize(column) < view->fontMetrics().horizontalAdvance(cells.value(column)) + margin)
                    return cells.value(column);
        }
        return QString();
    };
    QTRY_COMPARE(cut(), QString());
}

int main(int argc, char **argv)
{
    // Qt's file dialog keeps its state (the columns' widths among it) in the
    // user's settings: a home folder of the test's own, so that nothing is
    // written outside it and no earlier run decides what this one sees.
    QTemporaryDir home;
    // Must come before QApplication is built, so that no settings are looked up under the real
    // home. XDG_CONFIG_HOME would take precedence over HOME, hence it is cleared too.
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    TestGerman test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_german.moc"
