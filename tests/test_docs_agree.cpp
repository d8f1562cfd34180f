// Lists that the documents repeat from one source: the simulator's faults (its own table,
// printed by pk2cmd-sim --faults) in its README, HACKING.md and the program's manual page; the
// Debian packages scripts/setup.sh installs in the README's requirements table; the udev rule the
// hint quotes in the rule the package installs; the tube types in the tool's manual page.
#include "programmer/Hints.h"
#include "settings/TubeRanges.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kRoot = QStringLiteral(HALVORIX_FIXTURES_DIR "/../..");

QString sourceText(const QString &path)
{
    QFile file(kRoot + u'/' + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList simulatorFaults()
{
    QProcess sim;
    sim.start(QStringLiteral(HALVORIX_SIM_PATH), {QStringLiteral("--faults")});
    if (!sim.waitForFinished(10'000) || sim.exitCode() != 0)
        return {};
    return QString::fromUtf8(sim.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList allMatches(const QRegularExpression &pattern, const QString &text)
{
    QStringList found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found.append(match.captured(1));
    return found;
}

// The section of a Markdown text from its heading to the next heading of any level.
QString section(const QString &text, const QString &heading)
{
    const qsizetype start = text.indexOf(heading);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n#"), start + heading.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

// The simulator README's fault table: one row per fault, the name in backquotes.
QStringList readmeFaults()
{
    const QString faults = section(sourceText(QStringLiteral("tools/pk2cmd-sim/README.md")), QStringLiteral("## Faults"));
    return allMatches(QRegularExpression(QStringLiteral("^\\| `([a-z-]+)` \\|"), QRegularExpression::MultilineOption),
                      faults);
}

// HACKING.md's row of the environment table: "a fault to play: `a`, `b`, ...".
QStringList hackingFaults()
{
    static const QRegularExpression row(QStringLiteral("\\| `PK2CMD_SIM_FAULT` \\| a fault to play: ([^|]*)\\|"));
    const QRegularExpressionMatch match = row.match(sourceText(QStringLiteral("HACKING.md")));
    return allMatches(QRegularExpression(QStringLiteral("`([a-z-]+)`")), match.captured(1));
}

// The manual page's list in parentheses after "a fault for it to play".
QStringList manualFaults()
{
    static const QRegularExpression list(QStringLiteral("play \\(([^)]*)\\)"));
    const QString names = list.match(sourceText(QStringLiteral("docs/halvorix.1"))).captured(1);
    QStringList found;
    for (const QString &name : names.split(u','))
        found.append(name.simplified());
    return found;
}

// The package arrays of setup.sh: "name=(word word ...)"; "${other[@]}" entries are skipped.
QSet<QString> setupPackages()
{
    static const QRegularExpression array(QStringLiteral("^[a-z]+=\\(([^)]*)\\)"), QRegularExpression::MultilineOption);
    QSet<QString> packages;
    for (const QString &words : allMatches(array, sourceText(QStringLiteral("scripts/setup.sh"))))
        for (const QString &word : words.split(u' ', Qt::SkipEmptyParts))
            if (!word.startsWith(u'"'))
                packages.insert(word);
    return packages;
}

// The README's requirements table: the second column's words in backquotes.
QSet<QString> readmePackages()
{
    static const QRegularExpression row(QStringLiteral("^  \\| [^|]+ \\| ([^|]+) \\|$"), QRegularExpression::MultilineOption);
    const QString text = sourceText(QStringLiteral("README.md"));
    const QString table = text.mid(text.indexOf(QStringLiteral("| For | Debian packages |")));
    QSet<QString> packages;
    for (const QRegularExpressionMatch &match : row.globalMatch(table.left(table.indexOf(QStringLiteral("\n\n"))))) {
        for (const QString &quoted : allMatches(QRegularExpression(QStringLiteral("`([^`]+)`")), match.captured(1)))
            for (const QString &word : quoted.split(u' ', Qt::SkipEmptyParts))
                packages.insert(word);
    }
    return packages;
}

} // namespace

class TestDocsAgree : public QObject
{
    Q_OBJECT

private slots:
    void faultListsMatchTheSimulator_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("tools/pk2cmd-sim/README.md") << readmeFaults();
        QTest::newRow("HACKING.md") << hackingFaults();
        QTest::newRow("docs/halvorix.1") << manualFaults();
    }
    void faultListsMatchTheSimulator()
    {
        QFETCH(QStringList, listed);
        const QStringList faults = simulatorFaults();
        QVERIFY(faults.size() > 10);
        QVERIFY(faults.contains(QStringLiteral("no-programmer")));
        QCOMPARE(listed, faults);
    }

    void requirementsTableNamesWhatSetupInstalls()
    {
        const QSet<QString> installed = setupPackages();
        QVERIFY(installed.contains(QStringLiteral("qt6-base-dev")));
        QVERIFY(installed.contains(QStringLiteral("lintian")));
        const QSet<QString> listed = readmePackages();
        QStringList missing(installed.begin(), installed.end()), extra(listed.begin(), listed.end());
        missing.removeIf([&](const QString &p) { return listed.contains(p); });
        extra.removeIf([&](const QString &p) { return installed.contains(p); });
        QVERIFY2(missing.isEmpty(), qPrintable(u"not in the README: "_s + missing.join(u' ')));
        QVERIFY2(extra.isEmpty(), qPrintable(u"not installed by setup.sh: "_s + extra.join(u' ')));
    }

    // The tool's manual page lists the tube types by number and name, as the lists hold them.
    void toolManualNamesEveryTubeType()
    {
        const QString manual = sourceText(QStringLiteral("docs/halvorix-cli.1"));
        for (int type = 1; type < kTubeTypeCount; ++type) {
            const QString entry = QStringLiteral("%1 \" %2").arg(type).arg(QLatin1StringView(kTubeTypeNames[std::size_t(type)]));
            QVERIFY2(manual.contains(entry), qPrintable(entry));
        }
    }

    // A menu path in a manual page reads as the window writes it ("Settings ▸ Programmer…"):
    // groff turns "\\" into a backslash and "..." or ">" are not the window's words.
    void manualPagesWriteMenuPathsAsTheWindow()
    {
        static const QRegularExpression ascii(
            QStringLiteral("\\b(File|Edit|Module|Programmer|Settings|View|Help) *(>|\\\\\\(rs) *[A-Z]"));
        for (const char *page : {"docs/halvorix.1", "docs/halvorix-cli.1", "docs/halvorix-report.1"}) {
            const QString text = sourceText(QLatin1StringView(page));
            QVERIFY(!text.isEmpty());
            const QRegularExpressionMatch found = ascii.match(text);
            QVERIFY2(!found.hasMatch(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1StringView(page), found.captured())));
            QVERIFY2(!text.contains(QStringLiteral("\\&...")), page);
        }
    }

    void packagedUdevRuleIsTheOneTheHintQuotes()
    {
        const QString rules = sourceText(QStringLiteral("packaging/70-halvorix-pickit2.rules"));
        QVERIFY(!rules.isEmpty());
        QVERIFY(rules.split(u'\n').contains(QLatin1StringView(programmer::kUdevRule)));
    }
};

QTEST_APPLESS_MAIN(TestDocsAgree)
#include "test_docs_agree.moc"
