#pragma once
// Texts that can hold a name from a file, a profile, the programmer's output or the module are
// shown as the characters they are: a label or an alert never reads them as rich text (an
// "<img src=...>" in a profile name would be drawn, its file read), and a tooltip shows them
// escaped.
#include <QLabel>
#include <QString>

inline QLabel *plainLabel(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The text as a tooltip shows it literally, line breaks kept.
inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
