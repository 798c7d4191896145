#include "ui/shown_name.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace talvino {

namespace {

constexpr char16_t FirstControlPicture = u'\u2400';
constexpr char16_t DeletePicture = u'\u2421';

bool changesTheOrder(char16_t c)
{
    return c == u'\u061C' // Arabic letter mark
           || c == u'\u200E' || c == u'\u200F' // left-to-right and right-to-left marks
           || (c >= u'\u202A' && c <= u'\u202E') // embeddings, overrides and their end
           || (c >= u'\u2066' && c <= u'\u2069'); // isolates and their end
}

bool breaksTheLine(char16_t c)
{
    return c == u'\u2028' || c == u'\u2029';
}

QString codeOf(char16_t c)
{
    return QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
}

// Few fonts have the control pictures (Debian's DejaVu has none), and where
// no font of the system has one, every picture is drawn as the same empty
// box: CR, LF and ESC would look alike. Such a control shows its code.
QString pictureOf(char16_t control, char16_t picture)
{
    if (qGuiApp && !QFontMetrics(QGuiApplication::font()).inFontUcs4(picture))
        return codeOf(control);
    return QString(QChar(picture));
}

} // namespace

QString visibleName(const QString &name)
{
    const auto hidden = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || changesTheOrder(u) || breaksTheLine(u);
    };
    if (std::none_of(name.begin(), name.end(), hidden))
        return name;
    QString shown;
    shown.reserve(name.size() + 8);
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            shown += pictureOf(u, char16_t(FirstControlPicture + u));
        else if (u == 0x7F)
            shown += pictureOf(u, DeletePicture);
        else if (hidden(c))
            shown += codeOf(u);
        else
            shown += c;
    }
    return shown;
}

} // namespace talvino
