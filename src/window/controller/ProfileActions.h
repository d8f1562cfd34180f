#pragma once
// Settings profiles in the window: File > Export Settings… writes the settings draft (what the
// device page shows) as a profile with a name and a note; File > Apply Settings… reads one,
// checked, puts it into the draft and says what it changed (old → new), leaving it unsent: Save
// sends it as any edit.
// The folder profiles were last taken from or put in is remembered in the program's settings.
#include <QObject>
#include <QString>

class MainWindow;
struct PageContext;

class ProfileActions : public QObject
{
    Q_OBJECT
public:
    // Adds the menu items.
    ProfileActions(PageContext &context, QObject *parent);

    // Ask for a name, a note and a file, then export or apply.
    void exportSettings();
    void applySettings();
    // Export with the name and note given: asks for the file (offering the profile's name in
    // the last folder); false when cancelled, refused or not written.
    bool exportAs(const QString &name, const QString &note);
    // The same without the questions; false when refused or not written (an alert said why).
    bool exportTo(const QString &path, const QString &name, const QString &note);
    bool applyFrom(const QString &path);

    // The folder of the last profile exported or applied; the home folder at first.
    QString lastFolder() const;

signals:
    // What was exported or applied, for the status bar.
    void noticeGiven(const QString &text);

private:
    bool pageShowsModule(const QString &title);
    void rememberFolder(const QString &file);

    PageContext &context_;
    MainWindow *window_;
};
