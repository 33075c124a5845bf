/*
 * Checks the arithmetic that turns a linear volume position from 0 to 10000 into hundredths of a
 * decibel, a gain and an mpv volume, and a digital zoom into mpv's logarithmic one. Tables pin the
 * ends, the clamping and some points between; the volume loops compare the functions with each
 * other, so one curve cannot change alone.
 */
#include <QtTest>

#include "media/MediaMath.h"
#include "support/RkTest.h"

using namespace media;

class MediaMathTest : public QObject {
  Q_OBJECT
 private slots:
  void attenuation_data() {
    QTest::addColumn<int>("linear");
    QTest::addColumn<int>("hundredthsDb");
    QTest::newRow("silence") << 0 << -10000;
    QTest::newRow("below range clamps") << -50 << -10000;
    QTest::newRow("one") << 1 << -9247;              // ln 2 * 1085.73 = 752.6
    QTest::newRow("default 1000") << 1000 << -2499;  // ln 1001 * 1085.73 = 7500.9
    // ln 5001 * 1085.73 = 9247.6, which is 752.4 short of 10000 and rounds to -752.
    QTest::newRow("half") << 5000 << -752;
    QTest::newRow("full") << 10000 << 0;
    QTest::newRow("above range clamps") << 20000 << 0;
  }
  void attenuation() {
    QFETCH(int, linear);
    QFETCH(int, hundredthsDb);
    QCOMPARE(AttenuationFromLinear(linear), hundredthsDb);
  }

  void gainAndMpvVolume() {
    // The plain formula 10^(-10000/2000) would give 0.00001, so the lowest value has to be mapped
    // to exact silence.
    QCOMPARE(GainFromAttenuation(-10000), 0.0);
    QCOMPARE(GainFromAttenuation(0), 1.0);
    QVERIFY(qAbs(GainFromAttenuation(-2000) - 0.1) < 1e-12);  // -20 dB
    // mpv cubes volume/100: the chain must give back the gain.
    for (int v : {1, 10, 500, 1000, 5000, 9000}) {
      // For 5000 the attenuation is -752, the gain 0.4207 and the volume about 74.93. The
      // tolerance is tight enough that the volume must come from the rounded attenuation too.
      const double gain = GainFromAttenuation(AttenuationFromLinear(v));
      const double vol = MpvVolumeFromLinear(v);
      QVERIFY(vol > 0 && vol < 100);
      QVERIFY(qAbs(std::pow(vol / 100.0, 3) - gain) < 1e-9);
    }
    QCOMPARE(MpvVolumeFromLinear(0), 0.0);
    QCOMPARE(MpvVolumeFromLinear(10000), 100.0);
    // Louder positions are never quieter.
    double last = -1;
    for (int v = 0; v <= 10000; v += 50) {
      QVERIFY(MpvVolumeFromLinear(v) >= last);
      last = MpvVolumeFromLinear(v);
    }
  }

  void zoom_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("scale");  // 2^video-zoom: how much the picture is enlarged
    QTest::newRow("none") << 0 << 1.0;
    QTest::newRow("half shown") << 50 << 2.0;
    QTest::newRow("quarter shown") << 75 << 4.0;
    // The scale is 100 / (100 - zoom), so 99 gives 100, and a zoom of 100 would divide by zero
    // without the clamp.
    QTest::newRow("max") << 99 << 100.0;
    QTest::newRow("over max clamps") << 150 << 100.0;
    QTest::newRow("negative clamps") << -5 << 1.0;
  }
  void zoom() {
    QFETCH(int, zoom);
    QFETCH(double, scale);
    QVERIFY(qAbs(std::pow(2.0, VideoZoomFromDigitalZoom(zoom)) - scale) < 1e-9);
  }
};

RK_TEST_MAIN(MediaMathTest)
#include "MediaMathTest.moc"
