#include "app/screens/gallery_groups.h"

#include <array>

namespace zelvo::app {

bool passesFilter(const MediaItem& item, GalleryFilter filter) {
    const bool screenshot = item.path.toLower().contains("screenshot");
    switch (filter) {
        case GalleryFilter::all:
            return true;
        case GalleryFilter::photos:
            return !item.isVideo && !screenshot;
        case GalleryFilter::videos:
            return item.isVideo;
        case GalleryFilter::screenshots:
            return screenshot;
    }
    return true;
}

QString groupLabel(const QDate& taken, const QDate& today) {
    static const std::array<const char*, 12> kMonths = {
        "Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
        "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    // Whole calendar days, whatever the clock change between them.
    const qint64 days = taken.daysTo(today);
    if (days < 1) {
        return "Hoy";
    }
    if (days == 1) {
        return "Ayer";
    }
    if (days < 7) {
        return "Esta semana";
    }
    return QString::fromUtf8(kMonths[static_cast<size_t>(taken.month() - 1)]) + " " +
           QString::number(taken.year()).rightJustified(4, '0');
}

QList<MediaGroup> groupMedia(const QList<MediaItem>& items, GalleryFilter filter,
                             const QDate& today) {
    QList<MediaGroup> groups;
    for (const MediaItem& item : items) {
        if (!passesFilter(item, filter)) {
            continue;
        }
        const QString label = groupLabel(item.date.date(), today);
        if (groups.isEmpty() || groups.back().label != label) {
            groups.append({label, {}});
        }
        groups.back().items.append(item);
    }
    return groups;
}

}  // namespace zelvo::app
