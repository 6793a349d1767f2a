/*
 * Checks that ReadAtMost returns a device's bytes from its current position, stopping one byte
 * past the limit. A result longer than the limit therefore tells a caller that more was there,
 * without reading the rest. Files, buffered and unbuffered, and memory buffers go through the same
 * sizes.
 */
#include "BoundedRead.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ReadAtMost, GivesTheWholeDeviceUpToOneByteBeyondTheLimit) {
    struct Case {
        int size;
        qint64 limit;
        int expected;
    };
    // With limit 10, ten bytes give 10 and eleven give 11, as do three million; limit 0 still
    // reads one byte.
    const Case cases[] = {{0, 10, 0}, {5, 10, 5}, {10, 10, 10}, {11, 10, 11},
                          {3000000, 10, 11}, {3000000, 2500000, 2500001}, {7, 0, 1}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        QByteArray content(c.size, '\0');
        // Neighbouring bytes differ, so data shifted by one byte fails the comparison though its
        // size is right.
        for (int i = 0; i < c.size; ++i)
            content[i] = static_cast<char>(i * 31);
        const QString path = dir.filePath("file");
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(content), c.size);
        }
        for (QIODevice::OpenMode mode :
             {QIODevice::OpenMode(QIODevice::ReadOnly), QIODevice::ReadOnly | QIODevice::Unbuffered}) {
            QFile in(path);
            ASSERT_TRUE(in.open(mode));
            const QByteArray got = vcl::ReadAtMost(in, c.limit);
            EXPECT_EQ(got.size(), c.expected) << c.size << " " << c.limit;
            EXPECT_EQ(got, content.left(c.expected)) << c.size << " " << c.limit;
        }
        QBuffer buffer(&content);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(vcl::ReadAtMost(buffer, c.limit), content.left(c.expected));
    }
}

TEST(ReadAtMost, StartsAtTheDevicesPosition) {
    QByteArray content("0123456789");
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(4));
    EXPECT_EQ(vcl::ReadAtMost(buffer, 100), QByteArray("456789"));
    // Back to 4, so limit 2 yields bytes 4 to 6.
    ASSERT_TRUE(buffer.seek(4));
    EXPECT_EQ(vcl::ReadAtMost(buffer, 2), QByteArray("456"));
}
