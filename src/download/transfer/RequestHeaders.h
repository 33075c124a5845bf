#pragma once
// Extra request headers for a media transfer, as (name, value) pairs.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace download {

using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

}  // namespace download
