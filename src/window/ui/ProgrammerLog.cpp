#include "ui/ProgrammerLog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

ProgrammerLog::ProgrammerLog(QWidget *parent) : QDockWidget(tr("Programmer Output"), parent), view_(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("dockProgrammerLog"));
    view_->setObjectName(QStringLiteral("txtProgrammerLog"));
    view_->setAccessibleName(tr("Programmer output log"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *copy = new QPushButton(tr("Copy All"));
    copy->setObjectName(QStringLiteral("btnCopyLog"));
    auto *clearButton = new QPushButton(tr("Clear"));
    clearButton->setObjectName(QStringLiteral("btnClearLog"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text()); });
    connect(clearButton, &QPushButton::clicked, this, &ProgrammerLog::clear);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(clearButton);
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    setWidget(body);
}

void ProgrammerLog::append(const QString &text)
{
    // Appended as it comes, without the paragraph break appendPlainText would add.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    view_->moveCursor(QTextCursor::End);
}

QString ProgrammerLog::text() const
{
    return view_->toPlainText();
}

void ProgrammerLog::clear()
{
    view_->clear();
}
