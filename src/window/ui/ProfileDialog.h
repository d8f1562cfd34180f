#pragma once
// File > Export Settings…: the name and the note a settings profile is kept with.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

class ProfileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProfileDialog(QWidget *parent = nullptr);
    QString name() const;
    QString note() const;
    // A file name from the profile's name: "Bench 6L6!" -> "bench-6l6.json".
    static QString fileNameFor(const QString &name);

private:
    QLineEdit *name_;
    QPlainTextEdit *note_;
};
