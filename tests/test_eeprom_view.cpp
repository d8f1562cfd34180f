// Module ▸ EEPROM in the real window against the simulated module: the cells as read, named by
// the field map, the cells a typed edit would change, two backups compared, and the grid copied
// in the programmer's layout and exported as Intel HEX that an independent reader accepts.
#include "support/AppHarness.h"

#include "eeprom/CellMap.h"
#include "eeprom/HexWriter.h"
#include "memory/CellsModel.h"
#include "memory/EepromView.h"
#include "settings/CellValues.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

// Runs the view inside the started application and judges it by what its model, its difference
// list, the clipboard and the exported file hold. Every test body builds its own Viewed, which
// connects the module and opens the view through its menu entry, and then acts as a user would
// (keys, pointer, typed edits) or calls the view directly. The cells an action marks are read back
// through the model's LinkedRole and DiffersRole. What is expected comes from outside the view:
// the field map, the simulated module's bytes, the programmer's output and srec_cat.
Q_DECLARE_METATYPE(eeprom::Field)

namespace {

QString hex2(unsigned value) { return QString::number(value & 0xFFu, 16).toUpper().rightJustified(2, u'0'); }

struct Viewed {
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    EepromView *view = nullptr;
    Viewed()
    {
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        if (!h.connectModule())
            qFatal("connect failed");
        const QList<QAction *> menu = h.window->ui.menuModule->actions();
        const auto entry = std::find_if(menu.begin(), menu.end(), [](const QAction *a) {
            return a->objectName() == QStringLiteral("actionEeprom");
        });
        if (entry == menu.end())
            qFatal("no Module > EEPROM entry");
        (*entry)->trigger();
        view = h.window->findChild<EepromView *>();
        if (!view || !view->isVisible())
            qFatal("Module > EEPROM did not open the view");
    }
    const EepromImage &read() const { return *c.session().knowledge().lastRead(); }
    QVariant cell(int cell, int role) const { return view->model()->data(view->model()->indexOfCell(cell), role); }
    QList<int> cellsWith(int role) const
    {
        QList<int> out;
        for (int e = 0; e < eeprom::cellCount; ++e)
            if (cell(e, role).toBool())
                out.append(e);
        return out;
    }
    QStringList differenceLines() const
    {
        QStringList out;
        for (int i = 0; i < view->differences()->count(); ++i)
            out.append(view->differences()->item(i)->text());
        return out;
    }
};

} // namespace

class TestEepromView : public QObject
{
    Q_OBJECT
private slots:
    void cellsStayReadableUnderAnyPalette_data();
    void cellsStayReadableUnderAnyPalette();
    void namesEveryCellOfTheFieldMap();
    void linksMirrorsUnderThePointerAndTheKeyboard();
    void typedEditHighlightsTheCellsSaveChanges_data();
    void typedEditHighlightsTheCellsSaveChanges();
    void comparesTwoBackups();
    void copiesAsTheProgrammerPrintsAndExportsIntelHex();
    void exportAsksWhereToWrite();
};

namespace {

// The contrast of two colours as the accessibility guidelines reckon it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Every cell's background, a field's tint, a differing or a linked cell's, keeps the palette's
// text readable, under a light and a dark palette.
void TestEepromView::cellsStayReadableUnderAnyPalette_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(0x2A, 0x2A, 0x2A) << QColor(0xF0, 0xF0, 0xF0);
}

void TestEepromView::cellsStayReadableUnderAnyPalette()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    const QPalette before = QGuiApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    QApplication::setPalette(palette);
    EepromImage shown{}, compared{};
    compared[0x01] = 1; // one differing cell, in a field with copies
    CellsModel model;
    model.setImages(shown, compared, QStringLiteral("other"));
    model.setMarkedCell(0x01);
    double worst = 21;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            if (const QVariant background = model.index(row, column).data(Qt::BackgroundRole); background.isValid())
                worst = std::min(worst, contrast(background.value<QColor>(), text));
    QApplication::setPalette(before);
    QVERIFY2(worst >= 4.5, qPrintable(QString::number(worst)));
}

void TestEepromView::namesEveryCellOfTheFieldMap()
{
    Viewed t;
    QTableView *grid = t.view->grid();
    QCOMPARE(t.view->model()->rowCount(), 16);
    QCOMPARE(t.view->model()->columnCount(), 8);
    QVERIFY(!grid->accessibleName().isEmpty());
    // With this off, Tab leaves the grid for the next widget instead of stepping through the
    // cells.
    QVERIFY(!grid->tabKeyNavigation());
    // 16 rows of 8 cells make the 128 cells, and a row's header is the address of its first cell
    // in hex: row 15 starts at 120, 0078.
    for (int row = 0; row < 16; ++row)
        QCOMPARE(t.view->model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString(),
                 QString::number(row * 8, 16).toUpper().rightJustified(4, u'0'));

    const QByteArray module = t.h.moduleBytes();
    QCOMPARE(module.size(), eeprom::cellCount);
    for (int e = 0; e < eeprom::cellCount; ++e) {
        // QByteArray holds chars, which may be signed; the cast to an unsigned byte keeps 0xC8 as
        // 200 rather than -56.
        QCOMPARE(t.cell(e, Qt::DisplayRole).toString(), hex2(std::uint8_t(module[e])));
        QVERIFY(t.cell(e, Qt::ToolTipRole).toString().startsWith(named::describeCell(t.read(), e)));
        QVERIFY(t.cell(e, Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Cell 0x%1, ").arg(hex2(e))));
    }

    // Walking the field map: each cell names its field and its part, the cells of one field (its
    // copies too) share a tint no other field has, and the cells of no field are plain.
    QList<QVariant> tints;
    std::array<bool, eeprom::cellCount> covered{};
    for (const eeprom::FieldSpec &row : eeprom::fieldMap) {
        // Offset 0 is the field itself; a bias field adds its copies, so the one at 0x02 is
        // checked at 0x42 and 0x52 as well.
        QList<int> offsets{0};
        if (row.cell < eeprom::biasBlockSize)
            offsets.append(QList<int>(eeprom::biasMirrorOffsets.begin(), eeprom::biasMirrorOffsets.end()));
        const QVariant tint = t.cell(row.cell, Qt::BackgroundRole);
        QVERIFY(tint.isValid());
        QVERIFY2(!tints.contains(tint), row.name);
        tints.append(tint);
        for (int offset : offsets)
            for (int i = 0; i < row.width; ++i) {
                const int e = row.cell + offset + i;
                covered[std::size_t(e)] = true;
                const QString tip = t.cell(e, Qt::ToolTipRole).toString();
                const QString accessible = t.cell(e, Qt::AccessibleTextRole).toString();
                QVERIFY2(tip.contains(QString::fromUtf8(row.name)), qPrintable(tip));
                QVERIFY2(accessible.contains(QString::fromUtf8(row.name)), qPrintable(accessible));
                QVERIFY(tip.contains(QStringLiteral("Shown in the window: %1").arg(named::shownText(t.read(), row.id))));
                // Bytes run from high to low: a three-cell field reads high, middle, low, a pair
                // just high and low. A one-cell field has no part to name.
                if (row.width > 1) {
                    const QString part = i == 0 ? "high" : i == row.width - 1 ? "low" : "middle";
                    QVERIFY2(tip.contains(QStringLiteral("%1 byte of %2").arg(part).arg(row.width)), qPrintable(tip));
                }
                QCOMPARE(t.cell(e, Qt::BackgroundRole), tint);
            }
    }
    for (int e = 0; e < eeprom::cellCount; ++e)
        if (!covered[std::size_t(e)])
            QVERIFY2(!t.cell(e, Qt::BackgroundRole).isValid(), qPrintable(hex2(e)));
}

void TestEepromView::linksMirrorsUnderThePointerAndTheKeyboard()
{
    Viewed t;
    QTableView *grid = t.view->grid();
    CellsModel *model = t.view->model();
    QVERIFY(t.cellsWith(CellsModel::LinkedRole).isEmpty());

    grid->setFocus();
    grid->setCurrentIndex(model->indexOfCell(0x00));
    // Right moves one cell on. The current cell is not itself in the list, just its two copies.
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(CellsModel::cellOf(grid->currentIndex()), 0x01);
    QCOMPARE(t.cellsWith(CellsModel::LinkedRole), (QList<int>{0x41, 0x51}));
    QTest::keyClick(grid, Qt::Key_Down); // 0x09, the idle bias of tube 1
    QCOMPARE(t.cellsWith(CellsModel::LinkedRole), (QList<int>{0x49, 0x59}));

    // Hovering a copy marks the original and the other copy.
    const auto hover = [&](int cell) {
        const QPointF at = grid->visualRect(model->indexOfCell(cell)).center();
        // Sent straight to the viewport, which receives an item view's mouse events, with no
        // button held. sendEvent returns after delivery, so the roles can be read at once.
        QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    };
    hover(0x52);
    // Cell 0x09 is still current, yet 0x49 and 0x59 are no longer marked: the cell under the
    // pointer takes over from the keyboard's.
    QCOMPARE(t.cellsWith(CellsModel::LinkedRole), (QList<int>{0x02, 0x42}));
    // A cell that is not copied links nothing.
    hover(0x1A);
    // The empty list also shows that the current cell's links do not come back while the pointer
    // is over another cell.
    QVERIFY(t.cellsWith(CellsModel::LinkedRole).isEmpty());
}

void TestEepromView::typedEditHighlightsTheCellsSaveChanges_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<eeprom::Field>("field");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("named"); // how the change list names the value
    QTest::addColumn<QString>("unit");  // and the unit it gives the value in
    // Tube 1's audio bias in common mode is every tube's; a bias value's copies change with it.
    QTest::newRow("bias with audio, all tubes") << "txtBCAP1" << eeprom::Field::BCAP1 << 1
                                                << "Bias current with audio, tube 1 (and its copies)" << " mA";
    QTest::newRow("idle bias") << "txtBCI1" << eeprom::Field::BCI1 << -1 << "Idle bias current, tube 1 (and its copies)"
                               << " mA";
    QTest::newRow("fault time") << "txtFT" << eeprom::Field::FT << 1 << "Fault time" << " s";
    QTest::newRow("audio threshold") << "txtAT" << eeprom::Field::AT << 1 << "Audio threshold" << "";
}

void TestEepromView::typedEditHighlightsTheCellsSaveChanges()
{
    QFETCH(QString, fieldName);
    QFETCH(eeprom::Field, field);
    QFETCH(int, delta);
    QFETCH(QString, named);
    QFETCH(QString, unit);
    Viewed t;
    QLineEdit *edit = t.h.window->findChild<QLineEdit *>(fieldName);
    QVERIFY(edit && edit->isEnabled());
    QVERIFY2(t.cellsWith(CellsModel::DiffersRole).isEmpty(), "nothing typed yet, nothing differs");

    const int before = eeprom::shownValue(t.read(), field);
    const QString typed = QString::number(before + delta);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    const QList<int> highlighted = t.cellsWith(CellsModel::DiffersRole);
    QVERIFY(!highlighted.isEmpty());
    QVERIFY2(t.differenceLines().contains(QStringLiteral("%1: %2%4 \u2192 %3%4").arg(named).arg(before).arg(typed, unit)),
             qPrintable(t.differenceLines().join(u'\n')));

    // Exactly the cells the Save then sends changed.
    const EepromImage read = t.read();
    t.c.device().doSave(t.h.button("btnSave").widget());
    QVERIFY2(t.c.session().knowledge().lastSent(), qPrintable(t.h.alerts.messages().join(u'\n')));
    QCOMPARE(highlighted, eeprom::differingCells(read, *t.c.session().knowledge().lastSent()));
    QVERIFY(t.h.waitForRun());
}

void TestEepromView::comparesTwoBackups()
{
    Viewed t;
    EepromImage older = t.read();
    EepromImage newer = older;
    newer[0x15] ^= 0x02;                  // fault time, low byte: one second
    newer[0x6B] = (newer[0x6B] + 1) & 0xFF; // fault counter, tube 2
    newer[0x70] ^= 0xFF;                  // a cell of the module's own
    const BackupStore store = t.c.session().backupsAndLog().backups();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const BackupSaved a = store.store(older, QStringLiteral("sent"), now.addSecs(60));
    const BackupSaved b = store.store(newer, QStringLiteral("read"), now.addSecs(120));
    QCOMPARE(a.result, BackupSaved::Stored);
    QCOMPARE(b.result, BackupSaved::Stored);

    t.view->reload();
    t.view->choose(EepromView::Source::Backup, EepromView::Source::Backup, a.path, b.path);
    QCOMPARE(t.cellsWith(CellsModel::DiffersRole), (QList<int>{0x15, 0x6B, 0x70}));
    QStringList names;
    for (const QString &line : t.differenceLines())
        names.append(line.section(u':', 0, 0));
    QCOMPARE(names, (QStringList{"Fault time", "Fault counter, tube 2", "Cell 0x70"}));
    QVERIFY(t.cell(0x6B, Qt::ToolTipRole).toString().contains(hex2(newer[0x6B])));

    // The module against the newer backup: the same cells.
    t.view->choose(EepromView::Source::Module, EepromView::Source::Backup, {}, b.path);
    QCOMPARE(t.cellsWith(CellsModel::DiffersRole), (QList<int>{0x15, 0x6B, 0x70}));
}

void TestEepromView::copiesAsTheProgrammerPrintsAndExportsIntelHex()
{
    Viewed t;
    // The rows the programmer printed for the read, as they stand.
    QStringList printed;
    const QRegularExpression row(QStringLiteral("^[0-9A-F]{4} "));
    for (const QString &line : t.h.moduleBytes().isEmpty() ? QStringList() : t.c.session().runs().output().split(u'\n'))
        if (row.match(line).hasMatch())
            printed.append(line);
    QCOMPARE(printed.size(), 16);
    t.view->copyToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts), printed);

    const QString srecCat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srecCat.isEmpty())
        QSKIP("srec_cat (package srecord) is not installed");
    const QString hexPath = t.h.home.filePath(QStringLiteral("export.hex"));
    const QString binPath = t.h.home.filePath(QStringLiteral("export.bin"));
    QString error;
    QVERIFY2(t.view->exportHex(hexPath, &error), qPrintable(error));
    QProcess srec;
    srec.setProcessChannelMode(QProcess::MergedChannels);
    srec.start(srecCat, {hexPath, QStringLiteral("-Intel"), QStringLiteral("-offset"), QStringLiteral("-0x4200"),
                         QStringLiteral("-o"), binPath, QStringLiteral("-Binary")});
    QVERIFY(srec.waitForFinished(30000));
    QVERIFY2(srec.exitStatus() == QProcess::NormalExit && srec.exitCode() == 0, srec.readAll().constData());
    QFile bin(binPath);
    QVERIFY(bin.open(QIODevice::ReadOnly));
    const QByteArray bytes = bin.readAll();
    const QByteArray module = t.h.moduleBytes();
    QCOMPARE(bytes.size(), 2 * eeprom::cellCount);
    for (int e = 0; e < eeprom::cellCount; ++e) {
        QCOMPARE(bytes[2 * e], module[e]);
        QCOMPARE(bytes[2 * e + 1], '\0');
    }

    QVERIFY(!t.view->exportHex(t.h.home.filePath(QStringLiteral("no-such-folder/export.hex")), &error));
    QVERIFY(error.contains(QStringLiteral("no-such-folder")));
}

// Export… asks for the file through the window's chooser, offering the module's serial number as
// the name: Cancel writes nothing, a file chosen gets the shown cells as Intel HEX, and a file that
// cannot be written is said.
void TestEepromView::exportAsksWhereToWrite()
{
    Viewed t;
    t.view->exportWithDialog(); // cancelled
    QCOMPARE(t.h.alerts.savesAsked.size(), 1);
    QCOMPARE(t.h.alerts.savesAsked[0].title, QStringLiteral("Export the Cells as Intel HEX"));
    QCOMPARE(t.h.alerts.savesAsked[0].suggested, QStringLiteral("module-12345.hex"));
    QCOMPARE(t.h.alerts.savesAsked[0].filter, QStringLiteral("Intel HEX files (*.hex);;All files (*)"));
    QCOMPARE(t.h.alerts.savesAsked[0].parent, static_cast<QWidget *>(t.view));
    QCOMPARE(QDir(t.h.home.path()).entryList({QStringLiteral("*.hex")}, QDir::Files), QStringList{"halvorix.hex"});

    const QString path = t.h.home.filePath(QStringLiteral("chosen.hex"));
    t.h.alerts.filesChosen = {path, t.h.home.filePath(QStringLiteral("no-such-folder/x.hex"))};
    t.view->exportWithDialog();
    QCOMPARE(t.h.readHomeFile(QStringLiteral("chosen.hex")), eeprom::hexText(t.read()).toLatin1());
    QVERIFY(t.h.alerts.asked.isEmpty());
    t.view->exportWithDialog();
    QCOMPARE(t.h.alerts.asked.size(), 1);
    QVERIFY(t.h.alerts.asked[0].message.contains(QStringLiteral("no-such-folder")));

    // A link chosen as the file is replaced by the export; the file it pointed at is left alone.
    const QString target = t.h.home.filePath(QStringLiteral("elsewhere.txt"));
    QFile other(target);
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("kept") == 4);
    other.close();
    const QString linked = t.h.home.filePath(QStringLiteral("linked.hex"));
    QVERIFY(QFile::link(target, linked));
    t.h.alerts.filesChosen = {linked};
    t.view->exportWithDialog();
    QVERIFY(!QFileInfo(linked).isSymLink());
    QCOMPARE(t.h.readHomeFile(QStringLiteral("linked.hex")), eeprom::hexText(t.read()).toLatin1());
    QCOMPARE(t.h.readHomeFile(QStringLiteral("elsewhere.txt")), QByteArray("kept"));
}

QTEST_MAIN(TestEepromView)
#include "test_eeprom_view.moc"
