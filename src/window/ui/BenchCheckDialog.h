#pragma once
// Programmer > Check Programmer…: the programmer check's findings, each with what was seen and,
// where something is wrong, its fix (a command or a file to install), as plain text that can be
// copied. The version query waits while the session runs the programmer.
#include "programmer/BenchCheck.h"
#include "programmer/VersionQuery.h"

#include <QDialog>
#include <QList>

class ModuleSession;
class QLabel;
class QPlainTextEdit;

class BenchCheckDialog : public QDialog
{
    Q_OBJECT
public:
    // howToChoose ends the programmer's fix: how the window lets another programmer be chosen.
    BenchCheckDialog(ModuleSession &session, const QString &howToChoose, QWidget *parent = nullptr);

    // Runs the check again (the version query first, once no run of the session is in progress).
    void check();
    const QList<programmer::Finding> &findings() const { return findings_; }
    bool isChecking() const { return checking_; }
    QPlainTextEdit *findingsView() const { return view_; }

signals:
    void checked();

private:
    void startQuery();
    void answered(const programmer::ProgrammerCheck &answer);

    ModuleSession &session_;
    QString howToChoose_;
    QString path_;
    QLabel *verdict_ = nullptr;
    QPlainTextEdit *view_ = nullptr;
    programmer::VersionQuery query_;
    QList<programmer::Finding> findings_;
    bool checking_ = false;
};
