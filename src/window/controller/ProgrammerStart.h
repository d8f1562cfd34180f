#pragma once
// The start page's programmer: which executable runs, its version query with the answer shown,
// the "Start on the simulated module" button when no programmer answers, and Settings >
// Programmer... to choose another one; Programmer ▸ Check Programmer… (also on the start page).
#include "programmer/ProgrammerSetting.h"
#include "programmer/VersionQuery.h"

#include <QObject>
#include <QPointer>
#include <functional>

class Alerts;
class BenchCheckDialog;
struct SimulatedImage;
class MainWindow;
class ModuleSession;
class QPushButton;

class ProgrammerStart : public QObject
{
    Q_OBJECT
public:
    // startReading reads the module once the window runs on the simulated module.
    ProgrammerStart(MainWindow &window, ModuleSession &session, Alerts &alerts, std::function<void()> startReading,
                    QObject *parent = nullptr);

    // Runs the version query of the programmer in use; the start page shows the answer.
    void check();
    // The same at start-up: "Checking" at once, the query once the window's first frame has
    // been painted, so starting the programmer is not part of what the first frame waits for.
    void checkAfterFirstFrame();
    // How the window lets another programmer be chosen, to end a hint's sentence.
    QString howToChoose() const;
    const programmer::ProgrammerCheck &lastCheck() const { return lastCheck_; }
    QPushButton *simulatedButton() const { return simulated_; }
    // The simulator the button starts on (the one beside the program unless set here).
    void setSimulator(const QString &path) { simulator_ = path; }

    // Settings > Programmer...: the dialog, then the chosen path kept and checked.
    void chooseProgrammer();
    // Keeps the path as the chosen programmer (empty: the installed one) and checks it.
    void useChosen(const QString &path);
    // Points the session at the simulator beside the program and reads the module.
    void startOnSimulator();
    // Programmer ▸ Check Programmer…: the programmer check's window, checking again when it is
    // open already.
    void checkBench();
    BenchCheckDialog *benchCheck() const;
    // Opens an image on the simulated module (started by startSimulatorOnImage) and reads it:
    // false, with an alert, when it could not be started, there is no simulator or a write is
    // under way.
    bool startOnImage(const SimulatedImage &started);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const programmer::ProgrammerCheck &check);
    void showProgrammer();

    MainWindow &window_;
    ModuleSession &session_;
    Alerts &alerts_;
    std::function<void()> startReading_;
    programmer::VersionQuery query_;
    programmer::ProgrammerCheck lastCheck_;
    QString simulator_;   // beside the program; empty when there is none
    QString checkedPath_; // the programmer the last check ran
    bool waitingForFrame_ = false; // the start-up's query waits for the first frame
    int checks_ = 0;               // checks begun, so a later one replaces the waiting one
    QPushButton *simulated_ = nullptr;
    QPointer<BenchCheckDialog> benchCheck_;
};
