#include "controls/codesearch/DateField.h"

#include <QRegularExpression>

namespace codesearch {

namespace {

constexpr int DateWidth = 10;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<QDate> parseDayMonthYear(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

void ClsDatosOk(TextField& Textos, qint16& KeyAscii)
{
    if (Textos.Tag().compare(QLatin1String("FECHA"), Qt::CaseInsensitive) != 0)
        return;
    QString s = Textos.Text().left(DateWidth);
    s += QString(DateWidth - s.size(), QLatin1Char(' '));
    int p = Textos.SelStart();
    if (p == 0)
        p = 1;
    if (p > DateWidth)
        return; // no position left to write: the field takes the key as it comes
    s[2] = QLatin1Char('/');
    s[5] = QLatin1Char('/');

    if (KeyAscii >= '0' && KeyAscii <= '9') {
        if (p == 3 || p == 6)
            ++p;
        s[p - 1] = QChar(KeyAscii);
        Textos.setText(s);
        p = p < Textos.MaxLength() ? p + 1 : Textos.SelStart();
        Textos.setSelStart(p);
    } else if (KeyAscii == 8) {
        if (p == 3 || p == 6)
            --p;
        s[p - 1] = QLatin1Char(' ');
        Textos.setText(s);
        p = p > 1 ? p - 1 : Textos.SelStart();
        Textos.setSelStart(p);
    } else if (KeyAscii == 13) {
        if (!parseDayMonthYear(Textos.Text())) {
            Textos.setText(QString());
            s.clear();
        }
    } else {
        KeyAscii = 0;
    }

    for (int i = 0; i < s.size(); ++i)
        if (i != 2 && i != 5 && !isDigit(s[i]))
            s[i] = QLatin1Char(' ');
    Textos.setText(s);
    Textos.setSelStart(p);
    KeyAscii = 0;
}

} // namespace codesearch
