#include "App/Settings/FriendsFormat.h"

#include <QTextBoundaryFinder>

QString FriendsFormat::initial(const std::optional<QString>& name)
{
    if (!name || name->isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *name);
    const qsizetype end = graphemes.toNextBoundary();
    return name->left(end > 0 ? end : name->size()).toUpper();
}

QString FriendsFormat::xp(std::int64_t xp, const QLocale& locale)
{
    QLocale grouping = locale;
    grouping.setNumberOptions(grouping.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouping.toString(qlonglong(xp)) + QStringLiteral(" XP");
}
