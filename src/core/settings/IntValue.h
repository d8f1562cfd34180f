#pragma once
#include <QStringView>

// The integer a text begins with: leading blanks skipped, an optional sign, then ASCII decimal
// digits up to the first other character; 0 when no number starts the text. Values beyond the
// 32-bit range saturate, so an overlong number never wraps into a small one.
int leadingInt(QStringView text);
