// Runs every benchmark and prints one table of figures. Options besides Google Benchmark's:
//   --one-full-read DUMPFILE   run one full read without a window and exit (for callgrind)
//   --one-connect              connect twice in the real window, then once more in
//                              benchOneConnect, and exit (for callgrind)
//   --figures=FILE             rows to add to the table, one a line: group, name, measured,
//                              baseline (empty: none), unit, target (empty: none), separated by tabs
//   --callgrind-ir=N           the instruction count of that read, shown as a row of the table
//   --figures-out=FILE         write the rows to FILE in the form --figures= reads, instead of
//                              printing the table (a run on another platform adds its rows so)
//   --verbose                  also print Google Benchmark's own report (to standard error)
#include "BenchApp.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <iostream>

int runOneFullRead(const QString &dumpPath);
int runOneConnect();

namespace {

// Collects the per-call runs for the table and reports failed benchmarks.
class TableReporter : public benchmark::BenchmarkReporter
{
public:
    explicit TableReporter(bool verbose) : verbose_(verbose)
    {
        console_.SetOutputStream(&std::cerr);
        console_.SetErrorStream(&std::cerr);
    }
    bool ReportContext(const Context &context) override { return !verbose_ || console_.ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        if (verbose_)
            console_.ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) {
                failures.push_back(QString::fromStdString(run.benchmark_name() + ": " + run.error_message));
                continue;
            }
            if (run.counters.count("ratio"))
                continue; // a paired figure: its benchmark added its row
            addFigure({QStringLiteral("5. Core, per call"), QString::fromStdString(run.benchmark_name()),
                       run.GetAdjustedRealTime(), {}, QStringLiteral("us"), {}, {}});
        }
    }
    QStringList failures;

private:
    bool verbose_;
    benchmark::ConsoleReporter console_;
};

QString number(double value, const QString &unit)
{
    if (unit == QLatin1String("Ir"))
        return QString::number(qint64(value));
    if (unit == QLatin1String("calls"))
        return QString::number(value, 'g', 4);
    return QString::number(value, 'f', value >= 100 ? 1 : value >= 1 ? 2 : 3);
}

// Where a row of group 0 stands: in the order of the performance issue's table, each row's
// floor after it.
int summaryOrder(const QString &name)
{
    static const char *const order[] = {"first frame", "peak RSS", "read:", "save", "History button", "Filter",
                                        "halvorix-cli history", "halvorix-cli read", "that floor"};
    int i = 0;
    for (const char *start : order) {
        if (name.startsWith(QLatin1StringView(start)))
            return i;
        ++i;
    }
    return i;
}

void printTable(const QStringList &failures)
{
    std::vector<Figure> rows = figures();
    // Groups in the order of their numbers ("10." after "9."), then of their names.
    QCollator order;
    order.setNumericMode(true);
    std::stable_sort(rows.begin(), rows.end(), [&order](const Figure &a, const Figure &b) {
        if (const int byGroup = order.compare(a.group, b.group))
            return byGroup < 0;
        return a.group.startsWith(u'0') && summaryOrder(a.name) < summaryOrder(b.name);
    });
    const auto line = [](const QString &figure, const QString &measured, const QString &baseline, const QString &ratio,
                         const QString &target, const QString &verdict) {
        std::printf("%-72s %12s %12s %7s %7s  %s\n", qPrintable(figure), qPrintable(measured), qPrintable(baseline),
                    qPrintable(ratio), qPrintable(target), qPrintable(verdict));
    };
    line(QStringLiteral("Figure (measured / baseline)"), QStringLiteral("measured"), QStringLiteral("baseline"),
         QStringLiteral("ratio"), QStringLiteral("target"), QString());
    QString group;
    for (const Figure &row : rows) {
        if (row.group != group) {
            group = row.group;
            std::printf("%s\n", qPrintable(group));
        }
        QString ratio = QStringLiteral("-"), target = QStringLiteral("-"), verdict;
        if (row.baseline && *row.baseline > 0) {
            const double r = row.measured / *row.baseline;
            ratio = QString::number(r, 'f', 2);
            if (row.target) {
                target = QStringLiteral("<=") + QString::number(*row.target, 'g', 3);
                verdict = r <= *row.target ? QStringLiteral("ok") : QStringLiteral("OVER");
            }
        }
        const QString unit = QLatin1Char(' ') + row.unit;
        line(QStringLiteral("  ") + row.name, number(row.measured, row.unit) + unit,
             row.baseline ? number(*row.baseline, row.unit) + unit : QStringLiteral("-"), ratio, target, verdict);
        if (!row.note.isEmpty())
            std::printf("    (%s)\n", qPrintable(row.note));
    }
    for (const QString &failure : failures)
        std::printf("FAILED %s\n", qPrintable(failure));
}

// Rows measured outside the benchmark program (bench/run.sh's callgrind and strace runs).
void addFiguresFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QStringList cells = QString::fromUtf8(file.readLine()).chopped(1).split(u'\t');
        if (cells.size() < 6)
            continue;
        const auto optional = [](const QString &cell) {
            return cell.isEmpty() ? std::optional<double>() : std::optional<double>(cell.toDouble());
        };
        addFigure({cells[0], cells[1], cells[2].toDouble(), optional(cells[3]), cells[4], optional(cells[5]),
                   cells.value(6)});
    }
}

void writeFigures(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const auto optional = [](const std::optional<double> &value) { return value ? QString::number(*value, 'g', 10) : QString(); };
    for (const Figure &row : figures())
        file.write(QStringList{row.group, row.name, QString::number(row.measured, 'g', 10), optional(row.baseline),
                               row.unit, optional(row.target), row.note}
                       .join(u'\t')
                       .toUtf8()
                   + '\n');
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--one-full-read") == 0)
        return runOneFullRead(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--one-connect") == 0) {
        useScratchHome();
        BenchApplication app(argc, argv);
        return runOneConnect();
    }

    bool verbose = false;
    QString figuresOut;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--callgrind-ir=", 15) == 0)
            addFigure({QStringLiteral("5. Core, per call"),
                       QStringLiteral("one full read under callgrind (readDump + field decoding + hexText)"),
                       std::atof(argv[i] + 15), {}, QStringLiteral("Ir"), {}, {}});
        else if (std::strncmp(argv[i], "--figures=", 10) == 0)
            addFiguresFrom(QString::fromLocal8Bit(argv[i] + 10));
        else if (std::strncmp(argv[i], "--figures-out=", 14) == 0)
            figuresOut = QString::fromLocal8Bit(argv[i] + 14);
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    rest.push_back(nullptr);

    useScratchHome();
    benchmark::Initialize(&restCount, rest.data());
    BenchApplication app(restCount, rest.data());
    TableReporter reporter(verbose);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    destroySharedApp();
    if (!figuresOut.isEmpty()) {
        writeFigures(figuresOut);
        for (const QString &failure : reporter.failures)
            std::printf("FAILED %s\n", qPrintable(failure));
        return reporter.failures.isEmpty() ? 0 : 1;
    }
    printTable(reporter.failures);
    return reporter.failures.isEmpty() ? 0 : 1;
}
