// Preset texts in the historic transcoder spelling become arguments of the installed ffmpeg.
#include "convert/OutputFormats.h"
#include "convert/PresetTranslation.h"
#include "support/RkTest.h"

// Checks the rewriting of old-style preset strings into current ffmpeg arguments, one data row per
// case. Each row gives a preset, an output path and the expected arguments; the path matters
// because its extension decides whether video is dropped. Some presets come from the
// OutputFormats() table, others are spelled out with trim or crop options added. A last test
// builds the full command and checks that paths stay whole.
class TestPresetTranslation : public QObject {
  Q_OBJECT
 private slots:
  void translate_data() {
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("args");  // joined by single spaces

    // Rows pick formats by position, so reordering the table shifts the expectations below.
    const auto& f = convert::OutputFormats();
    QTest::newRow("FLV") << f[0].preset << "/o/a.flv"
                         << "-y -ar 22050 -b:a 64k -ac 1 -f flv -s 320x240 -vf yadif";
    QTest::newRow("AVI") << f[1].preset << "/o/a.avi"
                         << "-y -b:v 900k -c:v mpeg4 -c:a libmp3lame -tag:v DIVX -b:a 128k -ar "
                            "44100 -ac 2 -vf yadif";
    // For an audio extension, -vn closes the list and no video filter is given.
    QTest::newRow("MP3 has no video") << f[2].preset << "/o/a.mp3"
                                      << "-y -ar 44100 -b:a 128k -ac 2 -vn";
    QTest::newRow("WAV has no video") << f[3].preset << "/o/a.wav"
                                      << "-y -ar 44100 -ac 2 -vn";
    QTest::newRow("MP4") << f[4].preset << "/o/a.mp4"
                         << "-y -f mp4 -b:v 1800k -maxrate 2500k -bufsize 2500k -c:v libxvid "
                            "-qmin 3 -qmax 5 -c:a aac -b:a 128k -vf yadif";
    QTest::newRow("MPEG") << f[5].preset << "/o/a.mpeg"
                          << "-y -b:v 900k -b:a 128k -vf yadif";
    QTest::newRow("WMV") << f[7].preset << "/o/a.wmv"
                         << "-y -c:v wmv1 -b:a 128k -b:v 900k -vf yadif";
    QTest::newRow("WMA") << f[8].preset << "/o/a.wma"
                         << "-y -b:a 128k -vn";
    QTest::newRow("3GP") << f[9].preset << "/o/a.3gp"
                         << "-y -c:a libopencore_amrnb -ar 8000 -ac 1 -b:a 16k -c:v h263 -b:v "
                            "48k -s qcif -r 23 -vf yadif";
    QTest::newRow("MOV keeps the target and its order")
        << f[11].preset << "/o/a.mov"
        << "-y -b:v 900k -target ntsc-dvd -b:a 128k -vf yadif";
    QTest::newRow("AAC written as m4a") << f[12].preset << "/o/a.m4a"
                                        << "-y -b:a 128k -c:a aac -vn";
    QTest::newRow("RM sound only") << f[13].preset << "/o/a.rm"
                                   << "-y -vn";
    // Bare rates gain a k, so -b 900 becomes -b:v 900k. The four crop sides become width, height,
    // x and y: on a 320x240 picture this keeps 290x230 starting at 10,4. Both filters share one
    // -vf, which comes last although -deinterlace stood near the front.
    QTest::newRow("crop joins the deinterlace chain")
        << " -y -deinterlace -b 900 -ab 128  -cropleft 10 -cropright 20 -croptop 4 -cropbottom 6 "
        << "/o/a.mpg"
        << "-y -b:v 900k -b:a 128k -vf yadif,crop=iw-10-20:ih-4-6:10:4";
    // One side is enough to bring in the crop filter, and without -deinterlace there is no yadif.
    QTest::newRow("crop alone, missing sides are 0") << " -y -cropleft 8 "
                                                     << "/o/a.avi"
                                                     << "-y -vf crop=iw-8-0:ih-0-0:8:0";
    // The preset asks for deinterlacing, but the .mp3 output leaves no video to filter; -ss and -t
    // stay in place ahead of -vn.
    QTest::newRow("trim options pass through")
        << " -y -deinterlace -ar 44100 -ab 128 -ac 2  -ss 00:00:01.500 -t 00:00:02.000 "
        << "/o/a.mp3"
        << "-y -ar 44100 -b:a 128k -ac 2 -ss 00:00:01.500 -t 00:00:02.000 -vn";
    QTest::newRow("edit WMV has no video rate, crop joins")
        << " -y -deinterlace -vcodec wmv1 -ab 128  -cropleft 2 -cropright 4 -croptop 6 "
           "-cropbottom 8 "
        << "/o/a.wmv"
        << "-y -c:v wmv1 -b:a 128k -vf yadif,crop=iw-2-4:ih-6-8:2:6";
    QTest::newRow("edit FLV trimmed keeps its size")
        << " -y -deinterlace -ar 22050 -ab 64 -ac 1 -f flv -s 320x240  -ss 00:00:02.000 -t "
           "00:00:03.000 "
        << "/o/a.flv"
        << "-y -ar 22050 -b:a 64k -ac 1 -f flv -s 320x240 -ss 00:00:02.000 -t 00:00:03.000 -vf "
           "yadif";
    // Sides given as 0 are written out just like missing ones.
    QTest::newRow("edit MOV crop keeps the target")
        << " -y -deinterlace -b 900 -target ntsc-dvd -ab 128  -cropleft 10 -cropright 0 -croptop "
           "0 -cropbottom 4 "
        << "/o/a.mov"
        << "-y -b:v 900k -target ntsc-dvd -b:a 128k -vf yadif,crop=iw-10-0:ih-0-4:10:0";
    // The codec name mp3 turns into libmp3lame, while mpeg2video, size and frame rate pass
    // unchanged.
    QTest::newRow("merge part")
        << " -y -deinterlace -b 900 -ab 128 -s 480x360 -ar 44100 -vcodec mpeg2video -r 25 -acodec "
           "mp3 -ac 2 "
        << "/o/temp_part_0.mpg"
        << "-y -b:v 900k -b:a 128k -s 480x360 -ar 44100 -c:v mpeg2video -r 25 -c:a libmp3lame "
           "-ac 2 -vf yadif";
    // The upper-case M4R shows that the extension is matched without regard to case; crop and
    // deinterlace both vanish.
    QTest::newRow("audio-only by extension drops crop") << " -y -cropleft 8 -deinterlace "
                                                        << "/o/a.M4R"
                                                        << "-y -vn";
  }
  // Joining with one space also exposes empty arguments: the leading and doubled spaces in the
  // presets would otherwise show up as extra spaces in the result.
  void translate() {
    QFETCH(QString, preset);
    QFETCH(QString, output);
    QFETCH(QString, args);
    QCOMPARE(convert::TranslatePreset(preset, output).join(QLatin1Char(' ')), args);
  }

  // Paths travel as single arguments, whatever they hold.
  void transcoderArgsKeepPathsWhole() {
    // Spaces, quotes and shell characters would split or change these paths if the command ever
    // went through a shell or a naive split.
    const QString in = QStringLiteral("/m/a \"b\" $(rm -rf x);|.avi");
    const QString out = QStringLiteral("/o/it's & more.mp3");
    const QStringList args = convert::TranscoderArgs(in, convert::OutputFormats()[2].preset, out);
    const qsizetype i = args.indexOf(QStringLiteral("-i"));
    // Without this check, a missing -i gives -1 and the next line would compare the first argument
    // instead.
    QVERIFY(i >= 0);
    QCOMPARE(args.at(i + 1), in);
    QCOMPARE(args.last(), out);
    // -nostdin keeps ffmpeg from reading standard input for interactive commands.
    QVERIFY(args.contains(QStringLiteral("-nostdin")));
  }
};

RK_TEST_MAIN(TestPresetTranslation)
#include "test_convert_preset_translation.moc"
