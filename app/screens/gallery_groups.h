#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "app/services/phone_content/media_store.h"

namespace zelvo::app {

// The gallery's filters, in the order of their buttons.
enum class GalleryFilter { all, photos, videos, screenshots };

// Whether an item shows under a filter. A screenshot is an item whose path
// holds "screenshot" in any letter case: it shows under "Todo" and
// "Capturas" (and under "Videos" when it is a screen recording), never
// under "Fotos".
bool passesFilter(const MediaItem& item, GalleryFilter filter);

// The group label of a date: "Hoy", "Ayer", "Esta semana" (up to six days
// back), else the month and the year ("Marzo 2026"), by calendar day.
QString groupLabel(const QDate& taken, const QDate& today);

struct MediaGroup {
    QString label;
    QList<MediaItem> items;
};

// The items (newest first) that pass the filter, in runs of the same label.
QList<MediaGroup> groupMedia(const QList<MediaItem>& items, GalleryFilter filter,
                             const QDate& today);

}  // namespace zelvo::app
