// Consignment numbers with their check digit, as the transfer file writes
// them into every parcel record.

#include "FuzzSupport.h"
#include "dispatch/TransferFile.h"

#include <algorithm>

using namespace nv;

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool tenDigits(const QString &s) { return s.size() == 10 && std::all_of(s.begin(), s.end(), isDigit); }

void check(const QString &text)
{
    const QString out = dispatch::AddCheckDigit(text);
    if (!tenDigits(text)) {
        if (!out.isEmpty())
            fuzz::broken("anything but ten digits gives empty text", text, out);
        return;
    }
    if (out.size() != 11 || !out.startsWith(text) || !isDigit(out[10]))
        fuzz::broken("ten digits come back with one more digit after them", text, out);
    // The leftmost digit takes no part in the sum.
    QString other = text;
    other[0] = QChar(u'0' + (text[0].unicode() - '0' + 1) % 10);
    const QString otherOut = dispatch::AddCheckDigit(other);
    if (otherOut.size() != 11 || otherOut[10] != out[10])
        fuzz::broken("the first digit does not change the check digit", text, otherOut);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::checkEachText(data, size, check);
    // Most byte strings are no consignment number; the same bytes read as
    // ten digits keep the arithmetic itself under test.
    if (size >= 10) {
        QString digits;
        for (size_t i = 0; i < 10; ++i)
            digits += QChar(u'0' + data[i] % 10);
        check(digits);
    }
    return 0;
}
