#include "controller/Safeguards.h"

#include "controller/BackupsWindow.h"
#include "controller/HistoryPage.h"
#include "controller/PageContext.h"
#include "controller/UnsentEdits.h"
#include "controller/WriteSteps.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryRecord.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "session/SimulatedImage.h"
#include "session/WriteRequests.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PlainText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QStatusBar>
#include <QStyledItemDelegate>

// Draws the history list's rows with the mark of a record whose write was not verified; the
// entries themselves (and the file) stay as they are.
class HistoryMarkDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference to the marks, not a copy, so a repaint picks up the outcomes as they are
    // at that moment.
    HistoryMarkDelegate(const Safeguards &marks, QObject *parent) : QStyledItemDelegate(parent), marks_(marks) {}

protected:
    // The row number is used as a position in the history page's aBuffer, so the list must show
    // its entries in that same order or the marks land on the wrong records.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills in the entry's text and colours first; called later, it would
        // overwrite the mark.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString mark = marks_.markFor(index.row());
        if (mark.isEmpty())
            return;
        // A marked row reads like "⚠ Verify failed — 001. 2026-12-23 ...". Both parts go into one
        // arg call, so a percent sign in the entry is not taken for a placeholder.
        option->text = QStringLiteral("\u26A0 %1 \u2014 %2").arg(mark, option->text);
        option->palette.setColor(QPalette::Text, QColor(0xB0, 0x20, 0x20));
        // Selected rows are drawn with their own text colour, so the mark needs a second, lighter
        // red there.
        option->palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xE0, 0xE0));
    }

private:
    const Safeguards &marks_;
};

namespace {

int serialOf(const EepromImage &image) { return eeprom::shownValue(image, eeprom::Field::Serial); }

// "12345" and the time as the list shows it, from an entry "001. 2026-12-23 14:03:27 ID:(12345) ...".
std::optional<QString> entryKey(const QString &entry)
{
    // In the example above dot is 3 and id is 24: the time is the 19 characters from position 5,
    // and the serial is the 5 characters from position 29 up to the bracket at 34.
    const qsizetype dot = entry.indexOf(QStringLiteral(". "));
    const qsizetype id = entry.indexOf(QStringLiteral(" ID:("), dot);
    const qsizetype close = entry.indexOf(u')', id);
    // A miss gives -1, which the next search takes as a start at the last character. Later
    // positions then mean nothing, so all three are tested before any is used.
    if (dot < 0 || id < 0 || close < 0)
        return std::nullopt;
    const QString time = entry.mid(dot + 2, id - dot - 2);
    bool ok = false;
    const int serial = entry.mid(id + 5, close - id - 5).toInt(&ok);
    return ok ? std::optional(verificationlog::recordKey(serial, time)) : std::nullopt;
}

} // namespace

Safeguards::Safeguards(PageContext &context, HistoryPage &history, WriteSteps &writes, UnsentEdits &edits,
                       StartOnImage startOnImage, QObject *parent)
    : QObject(parent), context_(context), history_(history), writes_(writes), edits_(edits),
      startOnImage_(std::move(startOnImage)), verifyLabel_(plainLabel(new QLabel)), backupLabel_(new QLabel),
      logLabel_(new QLabel)
{
    MainWindow *window = &context_.window;
    verifyLabel_->setObjectName(QStringLiteral("lblVerify"));
    verifyLabel_->setAccessibleName(tr("Write verification"));
    verifyLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    backupLabel_->setObjectName(QStringLiteral("lblBackupProblem"));
    backupLabel_->setAccessibleName(tr("Backup problem"));
    backupLabel_->setHidden(true);
    logLabel_->setObjectName(QStringLiteral("lblLogProblem"));
    logLabel_->setAccessibleName(tr("Verification log problem"));
    logLabel_->setHidden(true);
    window->statusBar()->addPermanentWidget(logLabel_);
    window->statusBar()->addPermanentWidget(backupLabel_);
    window->statusBar()->addPermanentWidget(verifyLabel_);

    // The marks follow the listed rows; the list that shows them is made with the history page.
    connect(&history, &HistoryPage::rowsShown, this, &Safeguards::reloadMarks);
    connect(&history.page(), &FormPage::built, this, [this] {
        marks_ = new HistoryMarkDelegate(*this, this);
        history_.tableView.listView()->setItemDelegate(marks_);
    });

    QAction *backups = new QAction(tr("&Backups\u2026"), this);
    backups->setObjectName(QStringLiteral("actionBackups"));
    backups->setToolTip(tr("The images kept of every read and every write, to compare and to write back"));
    window->ui.menuModule->insertAction(window->ui.actionDisconnect, backups);
    connect(backups, &QAction::triggered, this, [this] { showBackups(); });

    ModuleSession &session = context_.session;
    connect(&session.backupsAndLog(), &BackupsAndLog::writeChecked, this, &Safeguards::showCheck);
    connect(&session.backupsAndLog(), &BackupsAndLog::unfinishedWriteFound, this, &Safeguards::showCheck);
    // A read after a write that was not read back makes the module known again: the next write
    // no longer reads it first, so the label says the write's own reason.
    connect(&session, &ModuleSession::imageRead, this, [this] {
        const std::optional<WriteCheck> &check = context_.session.backupsAndLog().lastCheck();
        if (check && check->result == WriteCheck::NotVerified)
            verifyLabel_->setText(tr("Not verified: %1").arg(check->reason));
    });
    connect(&session.backupsAndLog(), &BackupsAndLog::backupProblem, this, [this](const QString &text) {
        backupLabel_->setText(tr("Backup not kept"));
        backupLabel_->setToolTip(plainToolTip(text));
        backupLabel_->setHidden(false);
    });
    // A write's outcome that the log did not take is not marked in the history after a restart.
    connect(&session.backupsAndLog(), &BackupsAndLog::logProblem, this, [this](const QString &text) {
        logLabel_->setText(tr("Write outcome not logged"));
        logLabel_->setToolTip(plainToolTip(text));
        logLabel_->setHidden(false);
    });
}

Safeguards::~Safeguards() = default;

void Safeguards::showCheck(const WriteCheck &check)
{
    const QString at = check.checkedAt.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    switch (check.result) {
    case WriteCheck::Pending:
        if (!check.programmed) {
            verifyLabel_->setText(tr("Writing to the module\u2026"));
            verifyLabel_->setToolTip(tr("The programmer is writing; the write is not stopped part-way."));
            verifyLabel_->setStyleSheet(QString());
            return;
        }
        verifyLabel_->setText(tr("Written, not verified yet"));
        verifyLabel_->setToolTip(tr("The module is read back in a few seconds and compared with what was sent."));
        verifyLabel_->setStyleSheet(QString());
        return;
    case WriteCheck::Verified:
        verifyLabel_->setText(tr("Written and verified at %1").arg(at));
        verifyLabel_->setToolTip(tr("Every cell read back as sent."));
        verifyLabel_->setStyleSheet(QString());
        break;
    case WriteCheck::Failed:
        verifyLabel_->setText(tr("Verify failed at %1").arg(at));
        verifyLabel_->setToolTip(plainToolTip(describeChanges(check.differences)));
        verifyLabel_->setStyleSheet(QStringLiteral("color: #b02020; font-weight: bold;"));
        break;
    case WriteCheck::NotVerified:
        // Programmed and never read back: what the module holds is not known, and said so.
        verifyLabel_->setText(context_.session.knowledge().holds() == ModuleHolds::NotReadBack
                                  ? moduleHoldsText(ModuleHolds::NotReadBack)
                                  : tr("Not verified: %1").arg(check.reason));
        verifyLabel_->setToolTip(plainToolTip(check.reason));
        verifyLabel_->setStyleSheet(QStringLiteral("color: #b02020;"));
        break;
    }
    reloadMarks();
    if (history_.tableView.isBuilt())
        history_.tableView.listView()->viewport()->update();
    if (check.result == WriteCheck::Failed) {
        QStringList lines;
        for (const FieldDifference &d : check.differences)
            lines.append(tr("%1: sent %2, the module holds %3").arg(d.name, d.before, d.after));
        context_.alerts.run({tr("Halvorix - Verify failed"),
                           tr("Verify failed: module %1 does not hold what was written (%2).")
                               .arg(check.serial)
                               .arg(check.what),
                           tr("OK"), QString(), lines.join(u'\n')});
    }
}

void Safeguards::reloadMarks()
{
    // Only the listed records' outcomes are looked up, in the session's index of the log's end.
    QStringList keys;
    for (const QString &entry : history_.rows().entries())
        if (const std::optional<QString> key = entryKey(entry))
            keys.append(*key);
    outcomes_ = context_.session.backupsAndLog().loggedOutcomes(keys);
}

QString Safeguards::markFor(int row) const
{
    if (row < 0 || row >= history_.rows().count())
        return {};
    const std::optional<QString> key = entryKey(history_.rows().entries().at(row));
    if (!key)
        return {};
    switch (outcomes_.value(*key, WriteCheck::Verified)) {
    case WriteCheck::Failed: return tr("Verify failed");
    case WriteCheck::NotVerified: return tr("Not verified");
    case WriteCheck::Pending: {
        // Still pending in the log: this session's write under way, or one whose program ended
        // before its read-back.
        const std::optional<WriteCheck> &current = context_.session.backupsAndLog().lastCheck();
        const bool underWay = current && current->result == WriteCheck::Pending
                              && *key == verificationlog::recordKey(current->serial, current->recordTime);
        return underWay ? QString() : tr("Not verified");
    }
    default: return {};
    }
}

bool Safeguards::confirmWrite(const QString &source, int sourceSerial, const EepromImage &toSend,
                              const QStringList &unwritten)
{
    const EepromImage module = writes_.moduleImage();
    const int moduleSerial = serialOf(module);
    const Differences changes = imageDifferences(module, toSend);
    QString list = changes.isEmpty() ? tr("No value differs from the module's.")
                                     : tr("What will change (module \u2192 %1):\n%2").arg(source, describeChanges(changes));
    if (!unwritten.isEmpty())
        list += QStringLiteral("\n\n") + unwritten.join(u'\n');
    if (sourceSerial != moduleSerial) {
        // The default answer is not to write.
        const int answer = context_.alerts.run(
            {tr("Halvorix - Another module"),
             tr("The %1 is from module %2, but the connected module is %3. Write it to module %3 anyway?")
                 .arg(source).arg(sourceSerial).arg(moduleSerial),
             tr("Don't Write"), tr("Write to %1").arg(moduleSerial), list});
        return answer == 0;
    }
    const int answer = context_.alerts.run({tr("Halvorix - Restore"),
                                          tr("Write the %1 to module %2?").arg(source).arg(moduleSerial), tr("Write"),
                                          tr("Cancel"), list});
    return answer == 1;
}

bool Safeguards::confirmRecordRestore(const QStringList &fields, const EepromImage &toSend)
{
    return confirmWrite(tr("record of %1").arg(fields.value(FieldTime).left(kShownTimeLength)),
                        fields.value(FieldSerial).toInt(), toSend);
}

bool Safeguards::restoreRecord(const QStringList &fields, const std::function<void()> &showRestored)
{
    SettingsDraft &draft = context_.draft;
    const QString notesBefore = draft.notes();
    draft.setNotes(QStringLiteral("Restoring data from history"));
    const SettingsInput settings = recordSettings(fields, draft.input(context_.restrictions));
    const auto confirm = [&](const PreparedWrite &prepared) {
        if (!confirmRecordRestore(fields, prepared.image))
            return false;
        showRestored();
        return true;
    };
    if (writes_.send(settingsWrite(settings, writes_.recordText()), confirm))
        return true;
    draft.setNotes(notesBefore); // refused or cancelled: nothing was sent
    return false;
}

bool Safeguards::restoreBackup(const QString &path, CounterRule counters)
{
    // The first 16 characters of the name hold the time: "20261223T140327Z" is shown as
    // "2026-12-23 14:03:27". The Z is matched as a plain letter, so the time is not converted to
    // local time. A name that does not parse gives an empty time, and the file name is used
    // instead.
    const QString name = QFileInfo(path).fileName();
    const QString time = QDateTime::fromString(name.left(16), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString source = time.isEmpty() ? tr("backup %1").arg(name) : tr("backup of %1").arg(time);
    const QString notes = QStringLiteral("Restoring backup %1").arg(time.isEmpty() ? name : time);
    return writeImageFile(readBackupFile(path), source, notes, counters);
}

bool Safeguards::programHexFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return writeImageFile(readImageFile(path), tr("hex file %1").arg(name),
                          QStringLiteral("Programmed from hex file %1").arg(name), CounterRule::KeepModule);
}

bool Safeguards::writeImageFile(const BackupRead &read, const QString &source, const QString &notes,
                                CounterRule counters)
{
    if (!read.image) {
        context_.alerts.show(tr("Halvorix"), read.fault);
        return false;
    }
    // The file is compared with the module and takes the module's counters: a module must have been read.
    if (!context_.session.knowledge().hasModule() || !context_.session.knowledge().lastRead()) {
        context_.alerts.show(tr("Halvorix"), tr("Connect to the module first: the %1 is compared with what the module "
                                            "holds before it is written.").arg(source));
        return false;
    }
    // The file's settings replace the draft: the unsent edits are asked about first.
    if (!edits_.mayDiscardEdits())
        return false;
    // Checked as Save checks, with the tube types drafted; asked about once it passes.
    const WriteRequest request = imageWriteBack(*read.image, counters, {context_.draft.ampName(), notes},
                                                {context_.draft.input(context_.restrictions).tubeType, context_.restrictions});
    EepromImage toSend{};
    const auto confirm = [&](const PreparedWrite &prepared) {
        toSend = prepared.image;
        return confirmWrite(source, serialOf(*read.image), prepared.image, read.unwritten);
    };
    // The draft holds what goes, marked until the read-back shows the module holds it.
    if (!writes_.send(request, confirm, [&] { context_.draft.takeImage(toSend); }))
        return false;
    emit imageWritten();
    return true;
}

BackupsWindow *Safeguards::showBackups()
{
    if (!backupsWindow_) {
        backupsWindow_ = new BackupsWindow(context_.session, &context_.window);
        connect(backupsWindow_, &BackupsWindow::writeRequested, this, [this](const QString &path, CounterRule counters) {
            if (restoreBackup(path, counters))
                backupsWindow_->close();
        });
        connect(backupsWindow_, &BackupsWindow::simulateRequested, this, [this](const QString &path) {
            if (startOnImage_(startSimulatorOnImage(path)))
                backupsWindow_->close();
        });
    }
    backupsWindow_->showFor(serialOf(context_.session.knowledge().image()));
    return backupsWindow_;
}
