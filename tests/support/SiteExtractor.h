#pragma once
// A stand-in video extractor for download tests.
#include <QString>

#include "support/RkTest.h"

namespace rktest {

// An extractor that answers as a site does: a playlist's address gives its entries' pages and
// titles only (a flat listing), each page its own video. Every run's address goes into
// `calls`.
inline QString SiteExtractor(const QString& base, const QString& calls) {
  const QByteArray b = base.toUtf8();
  return rktest::writeScript(
      "site-extractor",
      "#!/bin/sh\n"
      "[ \"$1\" = --version ] && { echo 2023.03.04; exit 0; }\n"
      "for a; do last=$a; done\n"
      "echo \"$last\" >> '" +
          calls.toUtf8() +
          "'\n"
          "case \"$last\" in\n"
          "  *list) echo '{\"_type\":\"playlist\",\"title\":\"Mix\",\"entries\":["
          "{\"_type\":\"url\",\"url\":\"" +
          b + "watch/a\",\"title\":\"Song A\"},{\"_type\":\"url\",\"url\":\"" + b +
          "watch/b\",\"title\":\"Song B\"}]}' ;;\n"
          "  *watch/a) echo '{\"title\":\"Page A\",\"ext\":\"mp4\",\"protocol\":\"http\","
          "\"url\":\"" +
          b +
          "a.mp4\"}' ;;\n"
          "  *watch/b) echo '{\"title\":\"Page B\",\"ext\":\"mp4\",\"protocol\":\"http\","
          "\"url\":\"" +
          b +
          "b.mp4\"}' ;;\n"
          "  *) exit 1 ;;\n"
          "esac\n");
}

}  // namespace rktest
