// Images of windows and controls against reference pictures (a small
// tolerance for the rasteriser), and pixel probes: QUO_UPDATE_IMAGES=1
// writes the references anew.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstdlib>
#include <string>

#include "frontend/core/colour_scheme.h"

namespace quo::test {

// Compares a rendered image with a stored PNG and fails the test when one percent or more of the
// pixels differ clearly. expect_like_reference builds the path from reference_dir, then either
// writes the picture there or loads it and lets differing_share count; near stands apart and tests
// one pixel against a colour of the front end.
inline std::string reference_dir() { return std::string(QUO_SOURCE_DIR) + "/tests/frontend/qt/reference/"; }

// The share of pixels whose channels differ by more than a little.
inline double differing_share(const QImage& a, const QImage& b)
{
    // Unequal sizes count as wholly different, which also keeps every b.pixel call below inside b.
    if (a.size() != b.size())
        return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // One channel is enough: 100 against 140 still passes, 100 against 141 counts.
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

inline void expect_like_reference(const QImage& got, const std::string& name)
{
    const std::string path = reference_dir() + name + ".png";
    if (std::getenv("QUO_UPDATE_IMAGES")) {
        QDir().mkpath(QString::fromStdString(reference_dir()));
        ASSERT_TRUE(got.save(QString::fromStdString(path)));
        return;
    }
    QImage want(QString::fromStdString(path));
    ASSERT_FALSE(want.isNull()) << "no reference " << path << " (QUO_UPDATE_IMAGES=1 writes it)";
    want = want.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(got.size(), want.size());
    const double share = differing_share(got, want);
    EXPECT_LT(share, 0.01) << name << ": " << share * 100 << "% of the pixels differ";
    // The failing picture goes to the build directory, so the reference stays untouched.
    if (share >= 0.01)
        got.save(QString::fromStdString(std::string(QUO_BINARY_DIR) + "/" + name + ".got.png"));
}

// The slack is inclusive: with 8, a red of 100 accepts 92 to 108.
inline bool near(QRgb p, colorref c, int slack = 8)
{
    return std::abs(qRed(p) - red_of(c)) <= slack && std::abs(qGreen(p) - green_of(c)) <= slack &&
           std::abs(qBlue(p) - blue_of(c)) <= slack;
}

}  // namespace quo::test
