// Reading a device whole, up to a limit, without a buffer of the limit's size up front.
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace vcl {

// The device's bytes from its position, at most limit + 1 of them: a result longer
// than limit tells a device larger than the limit.
QByteArray ReadAtMost(QIODevice& device, qint64 limit);

} // namespace vcl
