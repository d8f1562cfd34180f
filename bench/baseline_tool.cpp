// The floor of the command-line tool's work: a program on Qt Core that does nothing but start
// (no arguments), or starts the program it is given, takes in its output and waits for its end,
// as the tool runs the programmer. Its start is Qt Core's, loaded and relocated, as the tool's is.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 0;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(arguments.takeFirst(), arguments, QIODevice::ReadOnly);
    if (!child.waitForFinished(15000))
        return 1;
    child.readAll();
    return child.exitCode();
}
