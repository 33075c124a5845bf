#pragma once
// The service's counters, written in the Prometheus text format for GET /metrics.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>

namespace resolverservice {

class ServiceMetrics {
 public:
  // Upper bounds of the resolution time histogram, in seconds.
  static constexpr std::array<double, 9> kBuckets = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};

  void countRequest(int status) { ++requests_[status]; }
  // `source`: "direct", "extractor", "page", "cache" or "none" (nothing found).
  void countResolution(const QString& source, double seconds);

  struct Gauges {
    int waiting = 0;
    int running = 0;
    double extractorAgeDays = -1;  // negative: unknown, not written
    bool draining = false;
  };
  QByteArray text(const Gauges& gauges) const;

 private:
  QMap<int, quint64> requests_;
  QMap<QString, quint64> resolutions_;
  std::array<quint64, kBuckets.size()> buckets_{};
  quint64 count_ = 0;
  double sum_ = 0;
};

}  // namespace resolverservice
