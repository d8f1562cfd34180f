/*
 * Reads a leading integer in one pass over blanks, sign and digits, holding the value in 64 bits
 * so that it can be clamped before it is narrowed.
 */
#include "settings/IntValue.h"

#include <climits>
#include <cstdint>

int leadingInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'
                     || text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    // The negative limit is 2147483648, one more than INT_MAX, and is negated in 64 bits because
    // an int cannot hold it.
    const std::int64_t limit = negative ? -std::int64_t(INT_MIN) : INT_MAX;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit) {
            value = limit;
            // Keep consuming digits; the result stays saturated.
        }
    }
    return int(negative ? -value : value);
}
