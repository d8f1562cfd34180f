// The service report in the real window: the shop's details entered once in Settings > Report…,
// the report of the module as read and of a device chosen on the history page, its preview, and
// the PDF it saves, read back as text with pdftotext.
#include "support/AppHarness.h"

#include "controller/ReportActions.h"
#include "report/ShopSettings.h"
#include "ui/ShopDialog.h"

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace {

QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30'000) || pdftotext.exitCode() != 0)
        qWarning("pdftotext failed on %s: %s", qPrintable(path), qPrintable(pdftotext.errorString()));
    // Without blanks, which the layout spreads, and with ligatures spelt out.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).remove(u' ');
}

int pdfPages(const QString &path)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    if (!pdfinfo.waitForFinished(30'000) || pdfinfo.exitCode() != 0)
        qWarning("pdfinfo failed on %s: %s", qPrintable(path), qPrintable(pdfinfo.errorString()));
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(QString::fromUtf8(pdfinfo.readAllStandardOutput())).captured(1).toInt();
}

ReportActions &reports(AppHarness &h)
{
    return *h.controller->findChild<ReportActions *>();
}

} // namespace

class TestReportWindow : public QObject
{
    Q_OBJECT
private slots:
    void reportOfTheVisitIsSavedAsPdf()
    {
        AppHarness h;
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        QVERIFY(h.connectModule());

        // Settings > Report…, filled in as a technician would and kept in the program's settings.
        QTimer::singleShot(0, [&] {
            auto *dialog = h.window->findChild<ShopDialog *>();
            QVERIFY(dialog);
            dialog->findChild<QLineEdit *>(QStringLiteral("txtShopName"))->setText(QStringLiteral("Valve Shop Ltd"));
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtShopAddress"))->setPlainText(QStringLiteral("1 Main St\nTown"));
            dialog->findChild<QLineEdit *>(QStringLiteral("txtTechnician"))->setText(QStringLiteral("Ann Example"));
            dialog->accept();
        });
        reports(h).editShopDetails();
        QCOMPARE(readShopDetails(), (ShopDetails{"Valve Shop Ltd", "1 Main St\nTown", "Ann Example"}));

        DevicePage &device = h.device();
        h.field("txtAmpName").setStringValue(QStringLiteral("Bench amp"));
        h.field("txtNotes").setStringValue(QStringLiteral("new tubes"));
        h.field("txtBCI1").setStringValue(QStringLiteral("22"));
        h.tubeType(0).selectItemAtIndex(2);
        device.doSave(h.button("btnSave").widget());
        QVERIFY(AppHarness::waitUntil([&] {
            const auto &check = h.controller->session().backupsAndLog().lastCheck();
            return check && check->result != WriteCheck::Pending;
        }));

        const std::optional<ServiceReport> report = reports(h).currentReport();
        QVERIFY(report);
        QCOMPARE(report->serial, 12345);
        QCOMPARE(report->shop.name, QStringLiteral("Valve Shop Ltd"));
        QCOMPARE(report->tubeTypes.value(0).value, QStringLiteral("6L6GC")); // the types of the Save
        const QString path = h.homeFile(QStringLiteral("report.pdf"));
        QVERIFY(reports(h).saveReportPdf(*report, path));
        const QString text = pdfText(path);
        for (const char *words : {"Serial number 12345", "Bench amp", "Valve Shop Ltd", "Town", "Technician: Ann Example",
                                  "Idle bias current, tube 1 22 mA", "Bias current with audio, tube 1 30 mA",
                                  "Written and verified at", "new tubes", "Tube 1 6L6GC"})
            QVERIFY2(text.contains(QString::fromUtf8(words).remove(u' ')), words);
        // The saved file is said in the status bar; the module's message stays the module's.
        QVERIFY(h.feedback().noticeLabel()->text().contains(path));
        QVERIFY(!h.feedback().txtMessage.stringValue().contains(path));

        // A file that cannot be written is said in an alert, and nothing is claimed.
        QVERIFY(!reports(h).saveReportPdf(*report, h.homeFile(QStringLiteral("no/such/dir/r.pdf"))));
        QVERIFY(h.alerts.asked.last().message.contains(QStringLiteral("no/such/dir/r.pdf")));

        // File > Service Report… previews it, with a way to save it as PDF.
        h.window->findChild<QAction *>(QStringLiteral("actionServiceReport"))->trigger();
        auto *preview = h.window->findChild<QPrintPreviewDialog *>(QStringLiteral("serviceReportPreview"));
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(preview->findChild<QAction *>(QStringLiteral("actionSaveReportPdf")));
        preview->close();
    }

    // The preview's Save PDF… asks for the file through the window's chooser, offering the
    // report's name in the home folder: Cancel writes nothing, a file chosen gets the report.
    void previewSavesThePdfWhereChosen()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        // Enough visits for a second page, whose break the preview and the PDF must agree on.
        QByteArray history;
        for (int visit = 1; visit <= 20; ++visit)
            history += QStringLiteral("2026-%1-05 09:30:00 +0000|12345|3|Stage amp|visit %2|30|30|30|30|25|25|25|25|10|100|1|50|%3|600|%4|1|0|2|0\n")
                           .arg((visit + 1) / 2, 2, 10, QLatin1Char('0')).arg(visit).arg(1000 + visit).arg(400 + visit)
                           .toUtf8();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), history + h.readHomeFile(QStringLiteral("halvorix.txt")));
        h.window->findChild<QAction *>(QStringLiteral("actionServiceReport"))->trigger();
        auto *preview = h.window->findChild<QPrintPreviewDialog *>(QStringLiteral("serviceReportPreview"));
        QVERIFY(preview);
        auto *pages = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(pages);
        pages->updatePreview();
        QVERIFY2(pages->pageCount() >= 2, qPrintable(QString::number(pages->pageCount())));
        QAction *save = preview->findChild<QAction *>(QStringLiteral("actionSaveReportPdf"));
        QVERIFY(save);
        const QString message = h.feedback().txtMessage.stringValue();

        save->trigger(); // cancelled
        QCOMPARE(h.alerts.savesAsked.size(), 1);
        const FileRequest &asked = h.alerts.savesAsked[0];
        QCOMPARE(asked.title, QStringLiteral("Save the Service Report"));
        QCOMPARE(asked.filter, QStringLiteral("PDF files (*.pdf);;All files (*)"));
        const QString name = QStringLiteral("service-report-12345-%1.pdf").arg(QDate::currentDate().toString(u"yyyyMMdd"));
        QCOMPARE(asked.suggested, QDir::home().filePath(name));
        QCOMPARE(asked.parent, static_cast<QWidget *>(preview));
        QCOMPARE(QDir(h.home.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
        QCOMPARE(h.feedback().txtMessage.stringValue(), message);
        QVERIFY(h.alerts.asked.isEmpty());

        const QString path = h.homeFile(QStringLiteral("chosen.pdf"));
        h.alerts.filesChosen = {path};
        save->trigger();
        QVERIFY(pdfText(path).contains(QStringLiteral("Serialnumber12345")));
        QCOMPARE(pdfPages(path), pages->pageCount());
        QVERIFY(h.feedback().noticeLabel()->text().contains(path));
        QCOMPARE(h.feedback().txtMessage.stringValue(), message);
        QVERIFY(h.alerts.asked.isEmpty());
        preview->close();
    }

    // The pages that put items into the Settings menu share one menu, before Help.
    void settingsMenuIsOne()
    {
        AppHarness h;
        QStringList titles;
        for (QAction *action : h.window->menuBar()->actions())
            titles.append(action->text());
        QCOMPARE(titles.count(QStringLiteral("&Settings")), 1);
        QCOMPARE(titles.indexOf(QStringLiteral("&Settings")) + 1, titles.indexOf(h.window->ui.menuHelp->title()));
        QMenu *settings = h.window->settingsMenu();
        QStringList items;
        for (QAction *action : settings->actions())
            items.append(action->objectName());
        QVERIFY2(items.contains(QStringLiteral("actionReportSettings")) && items.contains(QStringLiteral("actionChooseProgrammer")),
                 qPrintable(items.join(u' ')));
    }

    // On the history page the report is of the device chosen there; with neither a module read
    // nor a device chosen there is nothing to report on.
    void historyPageReportsTheChosenDevice()
    {
        AppHarness h;
        h.start();
        ReportActions &r = reports(h);
        const int alerts = h.alerts.asked.size();
        r.showReport();
        QCOMPARE(h.alerts.asked.size(), alerts + 1);
        QVERIFY(!h.window->findChild<QPrintPreviewDialog *>());

        h.writeHomeFile(QStringLiteral("halvorix.txt"),
                        "2026-01-02 03:04:05 +0000|777|3|Shop amp|retubed|30|30|30|30|25|25|25|25|10|100|1|50|10|5|5|0|0|0|0\n");
        h.history().doHistory(h.button("btnHistory").widget());
        h.history().tableView.selectRow(0);
        QCOMPARE(r.reportSerial(), 777);
        const std::optional<ServiceReport> report = r.currentReport();
        QVERIFY(report);
        QCOMPARE(report->ampName, QStringLiteral("Shop amp"));
        QCOMPARE(report->historyRows.size(), 1);
        QVERIFY(report->settings.isEmpty()); // no image of it is kept
    }
};

QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"
