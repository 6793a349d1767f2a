#include "BoundedRead.h"

#include <algorithm>

namespace vcl {

QByteArray ReadAtMost(QIODevice& device, qint64 limit) {
    constexpr qint64 kChunk = 1 << 20;
    const qint64 wanted = std::max<qint64>(limit, 0) + 1;
    // A file says its size; a sequential device is read in chunks.
    const qint64 known = device.isSequential() ? 0 : std::max<qint64>(device.size() - device.pos(), 0);
    QByteArray data = device.read(std::min(known + 1, wanted));
    while (data.size() < wanted && !device.atEnd()) {
        const QByteArray more = device.read(std::min(kChunk, wanted - data.size()));
        if (more.isEmpty())
            break;
        data.append(more);
    }
    return data;
}

} // namespace vcl
